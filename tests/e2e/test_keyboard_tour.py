"""End-to-end test of the keyboard's moves between the input line, the scrollback and the panels,
read on the accessibility bus as a screen reader follows them: Control+Tab reaches a button,
Space presses it (the server receives its command), typing goes home with the key, Escape and
Control+Shift+Tab, and a mouse click still hands the keys back to the input line."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from harness import Session, wait_for  # noqa: E402
from test_accessibility import probe  # noqa: E402


class KeyboardTourTest(unittest.TestCase):
    def test_control_tab_reaches_a_button_and_space_presses_it(self):
        folder = harness.artefact_dir("keyboard_tour_server")
        server = harness.DemoServer(folder, "server", login=True)
        try:
            with Session("keyboard_tour", server=False, server_address=server.address, window_manager=True,
                         accessibility=True) as s:
                s.log_in(server, password="secret")
                self.check_tour(s, server)
        finally:
            server.stop()

    def focused(self, s):
        objects = probe(s, "focused")
        return objects[0] if len(objects) == 1 else None

    def press(self, s, key, then, what):
        """Presses key and waits until the focused object is what then() accepts."""
        before = self.focused(s)
        s.xdotool("key", key)
        return wait_for(lambda: (lambda f: f if f and then(f) else None)(self.focused(s)), 20,
                        f"{what} after {key} (focused before: {before})")

    def check_tour(self, s, server):
        wait_for(lambda: "Drink" in [o["name"] for o in probe(s, "tree") if o["role"] == "push button"], 30,
                 "the Drink hint button")
        self.press(s, "ctrl+k", lambda f: f["name"] == "Command", "the input line")

        # The first move goes to the game text.
        self.press(s, "ctrl+Tab", lambda f: f["role"] == "terminal" and f["name"] == "Game text", "the game text")

        # On through the panels to the bar with the Drink button, then along it with the arrows.
        seen = set()
        for _ in range(60):
            f = self.focused(s)
            if f and f["role"] == "push button" and f["name"] == "Drink":
                break
            if f and f["role"] == "push button" and f["name"] not in seen:
                seen.add(f["name"])
                key = "Right"
            else:
                seen.clear()
                key = "ctrl+Tab"
            self.press(s, key, lambda g, before=f: g != before, "a move")
        else:
            self.fail(f"the keyboard never reached the Drink button (seen {sorted(seen)})")
        self.assertIn("focusable", f["states"])

        # Space presses it; the keys stay on it.
        self.assertNotIn("drink from the fountain", server.lines())
        s.xdotool("key", "space")
        wait_for(lambda: "drink from the fountain" in server.lines(), 20, "the button's command at the server")
        self.assertEqual(self.focused(s)["name"], "Drink")

        # A typed key goes back to the input line and is typed there, once.
        self.press(s, "l", lambda f: f["name"] == "Command", "the input line")
        s.xdotool("type", "--delay", 5, "--", "ook")
        wait_for(lambda: (self.focused(s) or {}).get("text") == "look", 20, "'look' in the input line")

        # Backwards from the input line to the last panel; Escape goes home and keeps the line.
        last = self.press(s, "ctrl+shift+Tab", lambda f: f["name"] != "Command", "the last panel")
        self.assertNotEqual(last["role"], "terminal")
        self.press(s, "Escape", lambda f: f["name"] == "Command" and f.get("text") == "look",
                   "the input line with its text")

        # A mouse click hands the keys back to the input line, as before: on the game text while a
        # panel holds them, and on the panel that holds them (one that does nothing with clicks).
        x, y, w, h = s.geometry()
        for backwards in (False, True):
            self.press(s, "ctrl+k", lambda f: f["name"] == "Command" and not f.get("text"), "an empty input line")
            if backwards:
                holder = self.press(s, "ctrl+shift+Tab", lambda f: f["name"] != "Command", "the last panel")
                bx, by, bw, bh = holder["extents"]
                s.xdotool("mousemove", bx + bw // 2, by + bh // 2, "click", 1)
            else:
                self.press(s, "ctrl+Tab", lambda f: f["role"] == "terminal", "the game text")
                self.press(s, "ctrl+Tab", lambda f: f["role"] != "terminal" and f["name"] != "Command", "a panel")
                s.xdotool("mousemove", "--window", s.window, w // 2, h // 3, "click", 1)
            s.xdotool("type", "--delay", 5, "--", "s")
            wait_for(lambda: (lambda f: f and f["name"] == "Command" and f.get("text") == "s")(self.focused(s)), 20,
                     f"the typed key in the input line after the click (backwards {backwards})")

if __name__ == "__main__":
    unittest.main()
