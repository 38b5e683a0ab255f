"""End-to-end tests of the button bars, the channel window and the popups against the demo world:
clicks on hint, direction and function-key buttons reach the server, channel text lands in the
channel window and not in the main display, and Control-1 opens and closes a popup window."""

import contextlib
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Session, wait_for  # noqa: E402

# The embedded layout keeps the left column empty, so the bars sit at known places; the panels
# that change by themselves (clock, sky, vital bars, map, group) stay off, so that only the text
# moves the screen above the input line.
CHARACTER = """<?xml version="1.0" encoding="ISO-8859-1"?>
<single_config>
<name>Tester</name>
<current_layout>0</current_layout>
<status_bar>0</status_bar>
<hpbar_enable>0</hpbar_enable>
<exp_display>0</exp_display>
<enemy_hpbar_enable>0</enemy_hpbar_enable>
<automap_display>0</automap_display>
<group_status_display>0</group_status_display>
<direction_button_enable>1</direction_button_enable>
<hint_button_enable>1</hint_button_enable>
<fkey_button_display>1</fkey_button_display>
<popup_display>1</popup_display>
<channel_window_enable>1</channel_window_enable>
<channel_window_dupe>0</channel_window_dupe>
<local_echo>1</local_echo>
</single_config>
"""


def write_character(home):
    folder = os.path.join(home, ".Quorveth", "char_configs")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "Tester.cfg"), "w", encoding="latin-1") as f:
        f.write(CHARACTER)


def changed_rows(a, b, x0, x1):
    """Rows where the two screenshots differ between columns x0 and x1."""
    rows = []
    for y in range(a.height):
        i, j = (y * a.width + x0) * 3, (y * a.width + x1) * 3
        if a.rgb[i:j] != b.rgb[i:j]:
            rows.append(y)
    return rows


@contextlib.contextmanager
def lively_world(name):
    """The demo world with its log-in, buttons and popups (no random chatter, no clock or health
    changes between commands), and a HOME that holds the character's settings."""
    server = harness.DemoServer(harness.artefact_dir(name + "_server"), "server", args=["--chatter", "0", "--no-status-ticks"],
                                login=True, lively=True)
    home = harness.tempfile.mkdtemp(prefix="quorveth-e2e-home-")
    write_character(home)
    try:
        yield server, home
    finally:
        server.stop()
        harness.shutil.rmtree(home, ignore_errors=True)


def log_in(s, server, nth=1):
    """The nth log-in of the test at this server: each step waits for the server's own count."""
    wait_for(lambda: len(server.hello_lines()) >= nth, 30, "the hello line")
    s.type_line("tester")
    wait_for(lambda: server.lines().count("tester") >= nth, 20, "the name at the server")
    s.type_line("secret")
    wait_for(lambda: s.window_name() == "Quorveth - Player Tester", 30, "the log-in")
    wait_for(lambda: sum(l.startswith("qvclstatus") for l in server.lines()) >= nth, 30, "the status line")


def find_window(s, title):
    rc, out = s.xdotool("search", "--onlyvisible", "--name", f"^{title}$")
    return int(out.split()[0]) if rc == 0 and out else None


def window_position(s, window):
    out = s.xdotool("getwindowgeometry", window)[1]
    pos = harness.re.search(r"Position: (-?\d+),(-?\d+)", out)
    return int(pos.group(1)), int(pos.group(2))


def client_top(s):
    """Where the client area starts below the menu bar: the channel window's tab strip has its
    white outline on the client area's second row."""
    def find(shot):
        return next((y - 1 for y in range(1, 200) if shot.pixel(60, y) == (255, 255, 255)), None)
    return s.wait_screen("tab_strip", find, 30, "the channel window's tab strip")[1]


def wait_still(s, name):
    """Until two screenshots in a row are alike: what the server sent has all been handled. The
    log-in brings the popups one definition after another, and Control-1 toggles the newest."""
    last = []

    def settled(shot):
        same = bool(last) and not changed_rows(last[-1], shot, 0, shot.width)
        last.append(shot)
        return same
    s.wait_screen(name, settled, 30, "a still screen")


def toggle_first_popup(s, server, line):
    before = len(server.lines())
    s.xdotool("mousemove", "--window", s.window, *s.input_point)
    s.xdotool("key", "ctrl+1")
    wait_for(lambda: line in server.lines()[before:], 30, f"'{line}' at the server")


class ButtonsChannelsPopups(unittest.TestCase):
    def test_a_popup_opens_where_its_record_says_under_a_window_manager(self):
        with lively_world("popups_wm") as (server, home):
            # The saved place of "score", as a player left it last time.
            path = os.path.join(home, ".Quorveth", "char_configs", "Tester.cfg")
            with open(path, encoding="latin-1") as f:
                text = f.read()
            with open(path, "w", encoding="latin-1") as f:
                f.write(text.replace("</single_config>", "<popup_window_list><single_popup_window><name>score</name>"
                                     "<x>600</x><y>500</y><width>300</width><height>120</height>"
                                     "</single_popup_window></popup_window_list>\n</single_config>"))
            with Session("popups_wm_place", server=False, server_address=server.address, home=home,
                         window_manager=True) as s:
                log_in(s, server)
                wait_still(s, "logged_in")
                for turn in ("first", "again"):
                    toggle_first_popup(s, server, "qvclwindow open score")
                    popup = wait_for(lambda: find_window(s, "Your Score"), 30, "the popup window")
                    # The window manager's frame may sit around it; the client area is at the place.
                    wait_for(lambda: 600 <= window_position(s, popup)[0] <= 630 and
                             500 <= window_position(s, popup)[1] <= 550, 10,
                             f"the popup at its saved place ({turn}), not at {window_position(s, popup)}")
                    toggle_first_popup(s, server, "qvclwindow close score")
                    wait_for(lambda: find_window(s, "Your Score") is None, 30, "the popup hidden")

    def test_popup_close_box_saved_place_and_the_connection_end(self):
        with lively_world("popups") as (server, home):
            with Session("popups_saved_place", server=False, server_address=server.address, home=home) as s:
                log_in(s, server)
                wait_still(s, "logged_in")
                toggle_first_popup(s, server, "qvclwindow open score")
                popup = wait_for(lambda: find_window(s, "Your Score"), 30, "the popup window")
                # The close box closes it as the button would.
                x = harness.XClient(s.xvfb.number)
                try:
                    x.client_message(popup, "WM_PROTOCOLS", [x.atom("WM_DELETE_WINDOW"), 0])
                finally:
                    x.close()
                wait_for(lambda: "qvclwindow close score" in server.lines(), 30, "the close line")
                wait_for(lambda: find_window(s, "Your Score") is None, 30, "the popup hidden")
                toggle_first_popup(s, server, "qvclwindow open score")
                popup = wait_for(lambda: find_window(s, "Your Score"), 30, "the popup again")
                s.xdotool("windowmove", popup, 300, 200)
                wait_for(lambda: window_position(s, popup) == (300, 200), 30, "the popup moved")
                s.type_line("//quit")
                self.assertEqual(s.wait_exit(30), 0)
            with open(harness.os.path.join(home, ".Quorveth", "char_configs", "Tester.cfg"), encoding="latin-1") as f:
                saved = f.read()
            self.assertIn("<name>score</name>", saved)

            with Session("popups_saved_place_again", server=False, server_address=server.address, home=home) as s:
                log_in(s, server, 2)
                wait_still(s, "logged_in_again")
                toggle_first_popup(s, server, "qvclwindow open score")
                popup = wait_for(lambda: find_window(s, "Your Score"), 30, "the popup window")
                wait_for(lambda: window_position(s, popup) == (300, 200), 30, "the saved place")
                # The end of the connection takes the popups away and offers "Connect".
                top = client_top(s)
                hellos = len(server.hello_lines())
                s.type_line("//disconnect")
                wait_for(lambda: find_window(s, "Your Score") is None, 30, "the popup gone")
                _, _, width, _ = s.geometry()
                s.xdotool("mousemove", "--window", s.window, width - 97 - 2 + 48, top + 134 + 16 + 13, "click", 1)
                wait_for(lambda: len(server.hello_lines()) > hellos, 30, "a new connection from the Connect button")

    def test_buttons_channels_and_popups_in_the_demo_world(self):
        with lively_world("buttons") as (server, home):
            with Session("buttons_channels_popups", server=False, server_address=server.address, home=home) as s:
                log_in(s, server)
                _, _, width, height = s.geometry()
                right = width - 97 - 2
                top = client_top(s)

                def click(x, y, line):
                    before = len(server.lines())
                    s.xdotool("mousemove", "--window", s.window, x, y + top, "click", 1)
                    wait_for(lambda: line in server.lines()[before:], 30, f"'{line}' at the server")

                # Hint button 1 ("Look") is the first enabled one: 16 pixels below the directions.
                s.screenshot("logged_in")
                click(right + 48, 134 + 16 + 13, "look")
                # Direction "N" and "Out".
                click(right + 33 + 15, 33 + 2 + 15, "north")
                click(right + 33 + 15, 66 + 2 + 15, "out")
                # Function key 1 sends "f01" without echo; the bottom bar starts at the left edge.
                click(3 + 20, height - top - 46 + 3 + 20, "f01")

                # F5 has a companion speak on "gossip": the channel window takes the line, the main
                # display does not move.
                s.xdotool("mousemove", "--window", s.window, width // 2, height // 2)
                # The answer to "f01" must have been drawn: two shots alike.
                last = []

                def settled(shot):
                    same = bool(last) and not changed_rows(last[-1], shot, 0, right - 4)
                    last.append(shot)
                    return same
                s.wait_screen("before_gossip", settled, 30, "a still screen")
                quiet = last[-1]
                before = len(server.lines())
                s.xdotool("mousemove", "--window", s.window, 3 + 44 * 4 + 20, height - 46 + 3 + 20, "click", 1)
                wait_for(lambda: "f05" in server.lines()[before:], 30, "'f05' at the server")
                s.xdotool("mousemove", "--window", s.window, width // 2, height // 2)

                def channel_changed(shot):
                    rows = changed_rows(quiet, shot, 0, right - 4)
                    return rows and rows[0] < top + height // 4 and rows
                shot, rows = s.wait_screen("gossip", channel_changed, 30, "channel text in the channel window")
                # The text, not the scroll bar beside it, which may redraw as the pointer passes;
                # everything between the channel window and the input line is the main display.
                rows = changed_rows(quiet, shot, 0, shot.display_area()[2])
                self.assertFalse([y for y in rows if height * 2 // 5 <= y < height - 46 - 48],
                                 "the main display changed for channel text")
                # The tab strip shows a red unread label for "gossip" ("(all)" is selected).
                self.assertGreater(shot.count((255, 0, 0), (0, top, right - 4, top + 30), tolerance=40), 0)

                # Control-1: the newest popup with a button ("score") opens as its own window, at
                # the default place, and shows what the server diverts into it.
                before = len(server.lines())
                toggle_first_popup(s, server, "qvclwindow open score")
                wait_for(lambda: server.lines()[before:before + 2] == ["qvclwindow open score", "score"], 30,
                         "the popup's command after the open line")
                popup = wait_for(lambda: find_window(s, "Your Score"), 30, "the popup window")
                px, py = window_position(s, popup)
                self.assertEqual((px, py), (48, 48))
                box = (px + 2, py + 2, px + 200, py + 40)
                s.wait_screen("popup_text", lambda sh: sh.has_ink(box), 30, "the score in the popup")
                toggle_first_popup(s, server, "qvclwindow close score")
                wait_for(lambda: find_window(s, "Your Score") is None, 30, "the popup hidden")

if __name__ == "__main__":
    unittest.main()
