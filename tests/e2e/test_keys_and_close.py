"""End-to-end tests of the input line's history and its Ctrl keys on several keyboard layouts as
the player meets them (the close box while a character is in the game is in test_menus_and_links,
with the dialog it raises)."""

import os
import re
import shutil
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Session, wait_for  # noqa: E402


class KeysAndClose(unittest.TestCase):
    def press(self, s, *keys):
        """Keys into the input line without clicking it (a click would move the cursor and drop
        a selection; the pointer stays over the line, so it keeps the focus)."""
        for k in keys:
            # At a person's pace: each key is handled before the next arrives.
            time.sleep(0.2)
            s.xdotool("key", k)

    def sent_after(self, server, count, what):
        wait_for(lambda: len(server.lines()) >= count, 20, what)
        return server.lines()[count - 1]

    def test_up_recalls_the_last_command(self):
        server = harness.DemoServer(harness.artefact_dir("keys_history_server"), "server", login=True)
        try:
            with Session("keys_history", server=False, server_address=server.address) as s:
                s.log_in(server)
                s.type_line("say one")
                s.type_line("say two")
                wait_for(lambda: "say two" in server.lines(), 20, "'say two' at the server")
                n = len(server.lines())
                # Up brings back the last command; Enter sends it again.
                self.press(s, "Up", "Return")
                self.assertEqual(self.sent_after(server, n + 1, "the recalled command"), "say two")
                # Up twice walks back to the older one (the repeated "say two" was not stored twice).
                self.press(s, "Up", "Up", "Return")
                self.assertEqual(self.sent_after(server, n + 2, "the older command"), "say one")
                # The history is now say one, say two, say one: Up, Up, Down comes forward again.
                self.press(s, "Up", "Up", "Down", "Return")
                self.assertEqual(self.sent_after(server, n + 3, "the command after Down"), "say one")
        finally:
            server.stop()

    def test_ctrl_keys_for_text_size_and_panels_on_any_layout(self):
        server = harness.DemoServer(harness.artefact_dir("keys_layouts_server"), "server", login=True)
        home = harness.home_with_character("Aldric", {"group_status_display": 2})
        character = os.path.join(home, ".Quorveth", "char_configs", "Aldric.cfg")
        try:
            # xdotool presses what each key symbol needs on the layout in force: Shift with "=" for
            # a US "+", nothing more for a German one, Shift for a French digit.
            size = 8
            for n, (layout, keys, step) in enumerate([
                    ("us", ["ctrl+plus", "ctrl+minus", "ctrl+plus", "ctrl+KP_Add"], 2),
                    ("de", ["ctrl+plus", "ctrl+minus", "ctrl+plus"], 1),
                    ("fr", ["ctrl+plus", "ctrl+plus", "ctrl+minus"], 1)]):
                with Session("keys_layout_" + layout, server=False, server_address=server.address,
                             home=home) as s:
                    subprocess.run(["setxkbmap", "-display", s.xvfb.display, layout], check=True, timeout=20)
                    s.log_in(server)
                    s.type_line("", enter=False)
                    # The group display off and on again keeps its Horizontal mode.
                    self.press(s, *keys, "ctrl+shift+9", "ctrl+shift+2", "ctrl+shift+2")
                    time.sleep(0.5)
                    s.send_delete_window()
                    rc, out = s.xdotool("search", "--sync", "--onlyvisible", "--name", "^Logoff Warning$")
                    s.xdotool("mousemove", "--window", out.split()[0], 20, 10)
                    self.press(s, "alt+e")
                    self.assertEqual(s.wait_exit(30), 0)
                with open(character, encoding="latin-1") as f:
                    saved = dict(re.findall(r"<(\w+)>([^<]*)</\1>", f.read()))
                size += step
                self.assertEqual(saved.get("font_size"), str(size), layout)
                # The channel window keeps its height; the scroll bar switches once a session.
                self.assertEqual(saved.get("channel_window_height", "25"), "25", layout)
                self.assertEqual(saved.get("mw_scrollbar_enable"), "0" if n % 2 == 0 else "1", layout)
                self.assertEqual(saved.get("group_status_display"), "2", layout)
        finally:
            server.stop()
            shutil.rmtree(home, ignore_errors=True)

if __name__ == "__main__":
    unittest.main()
