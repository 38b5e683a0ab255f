"""End-to-end tests of the main window on a desktop, most of them under a window manager (openbox):
its smallest size keeps the scrollback, the input line and the bars; its place, size and maximised
state come back after a restart, on a screen; and GTK has nothing to complain about at start-up
or when windows are made small (every session fails on a CRITICAL line of the toolkit)."""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Session, wait_for  # noqa: E402

SCREEN = (1280, 1024)


def settled_geometry(s, timeout=20):
    """The window's geometry once two looks half a second apart agree."""
    seen = []

    def stable():
        seen.append(s.geometry())
        return len(seen) > 1 and seen[-1] == seen[-2] and seen[-1]
    return wait_for(stable, timeout, "the window to settle", interval=0.5)


def net_wm_state(s):
    """The window manager's state atoms of the client window (maximised and the like)."""
    r = subprocess.run(["xprop", "-id", str(s.window), "_NET_WM_STATE"], env=dict(os.environ, DISPLAY=s.xvfb.display),
                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=20)
    return r.stdout.decode(errors="replace")


def maximise(s, on):
    """What a maximise button does: a _NET_WM_STATE request to the window manager."""
    x = harness.XClient(s.xvfb.number)
    try:
        longs = [1 if on else 0, x.atom("_NET_WM_STATE_MAXIMIZED_VERT"), x.atom("_NET_WM_STATE_MAXIMIZED_HORZ"), 1]
        x.client_message(s.window, "_NET_WM_STATE", longs, destination=x.root, mask=0x180000)
    finally:
        x.close()


def system_file(home):
    with open(os.path.join(home, ".Quorveth", "quorveth.cfg"), encoding="latin-1") as f:
        return f.read()


def quit_offline(s):
    """The close box while no character plays: the program saves its settings and ends."""
    s.send_delete_window()
    status = s.wait_exit(30)
    if status != 0:
        raise AssertionError(f"the client ended with status {status}")


class Desktop(unittest.TestCase):
    def test_the_smallest_window_keeps_the_scrollback_the_input_line_and_the_bars(self):
        reader = harness.shared_reader()
        for wm in (True, False):
            with self.subTest(window_manager=wm), \
                    Session("desktop_smallest_" + ("openbox" if wm else "bare"), window_manager=wm) as s:
                wait_for(lambda: s.server.hello_lines(), 30, "the hello line")
                s.wait_screen("welcome", lambda shot: reader.find(shot, r"demo world\.$"), 30, "the welcome")
                # A size at which the scrollback was gone: the window stops at its smallest.
                s.xdotool("windowsize", s.window, 447, 200)
                time.sleep(1)
                x, y, w, h = settled_geometry(s)
                self.assertGreater(w, 447)
                self.assertGreater(h, 200)
                s.input_point = (min(400, w // 2), h - 7)
                s.type_line("say still readable")
                wait_for(lambda: "say still readable" in s.server.lines(), 20, "the line at the server")
                shot, _ = s.wait_screen("smallest", lambda shot: reader.find(shot, r"^You say 'still readable'$"), 30,
                                        "the answer in the smallest window")
                # The scrollback keeps a few lines: the answer and the lines above it (the area ends
                # on the text control's last row, which no glyph reaches).
                top, bottom = shot.display_area()[1], shot.display_area()[3]
                self.assertGreaterEqual(bottom + 1 - top, 4 * reader.h)

    def test_place_size_and_maximised_state_come_back_after_a_restart(self):
        home = tempfile.mkdtemp(prefix="quorveth-e2e-home-")
        try:
            with Session("desktop_place_first", window_manager=True, home=home) as s:
                settled_geometry(s)
                s.xdotool("windowsize", s.window, 800, 560)
                s.xdotool("windowmove", s.window, 150, 120)
                time.sleep(1)
                placed = settled_geometry(s)
                self.assertEqual(placed[2:], (800, 560))
                quit_offline(s)
            self.assertRegex(system_file(home), r"<window_width>\d+</window_width>")

            with Session("desktop_place_second", window_manager=True, home=home) as s:
                self.assertEqual(settled_geometry(s), placed, "the window opens where it was, as large as it was")
                maximise(s, True)
                wait_for(lambda: s.geometry()[2] > 1200, 20, "the window maximised")
                quit_offline(s)
            self.assertIn("<window_maximized>1</window_maximized>", system_file(home))

            with Session("desktop_place_third", window_manager=True, home=home) as s:
                wait_for(lambda: "_NET_WM_STATE_MAXIMIZED_HORZ" in net_wm_state(s), 20, "the window maximised again")
                self.assertGreater(settled_geometry(s)[2], 1200)
                # Its size before it was maximised is kept for when it is not.
                maximise(s, False)
                wait_for(lambda: s.geometry()[2] < 1200, 20, "the window back from maximised")
                self.assertEqual(settled_geometry(s), placed)
        finally:
            shutil.rmtree(home, ignore_errors=True)

    def test_a_place_off_every_screen_opens_on_the_screen(self):
        home = tempfile.mkdtemp(prefix="quorveth-e2e-home-")
        try:
            os.makedirs(os.path.join(home, ".Quorveth"))
            with open(os.path.join(home, ".Quorveth", "quorveth.cfg"), "w") as f:
                f.write('<?xml version="1.0" encoding="ISO-8859-1"?>\n<system_config_list>\n'
                        "<window_x>5000</window_x>\n<window_y>-3000</window_y>\n"
                        "<window_width>700</window_width>\n<window_height>500</window_height>\n"
                        "</system_config_list>\n")
            for wm in (True, False):
                with self.subTest(window_manager=wm), \
                        Session("desktop_off_screen_" + ("openbox" if wm else "bare"), window_manager=wm, home=home) as s:
                    x, y, w, h = settled_geometry(s)
                    self.assertEqual(w, 700)
                    self.assertTrue(0 <= x and x + w <= SCREEN[0] and 0 <= y and y + h <= SCREEN[1], (x, y, w, h))
        finally:
            shutil.rmtree(home, ignore_errors=True)

    def test_no_toolkit_complaint_at_start_or_when_windows_get_small(self):
        """The session's end fails on any CRITICAL line: the start under a window manager, a main window
        made as small as it gets with the channel window shown, and a popup made tiny."""
        server = harness.DemoServer(harness.artefact_dir("desktop_criticals_server"), "server", login=True)
        home = harness.home_with_character("Aldric", {"channel_window_enable": 1, "channel_window_height": 10,
                                                      "current_layout": 0})
        try:
            for wm in (True, False):
                with self.subTest(window_manager=wm), \
                        Session("desktop_criticals_" + ("openbox" if wm else "bare"), server=False,
                                server_address=server.address, home=home, window_manager=wm) as s:
                    s.log_in(server)
                    s.type_line("gossip hello all")
                    # Control-1 opens the "score" popup, a window of its own: made lower than a scroll bar.
                    before = len(server.lines())
                    s.xdotool("mousemove", "--window", s.window, *s.input_point)
                    s.xdotool("key", "ctrl+1")
                    wait_for(lambda: "qvclwindow open score" in server.lines()[before:], 30, "the popup opened")
                    popup = wait_for(lambda: (lambda r: r[0] == 0 and r[1] and r[1].split()[0])(
                        s.xdotool("search", "--onlyvisible", "--name", "^Your Score$")), 30, "the popup window")
                    s.xdotool("windowsize", popup, 200, 30)
                    time.sleep(1)
                    # Without a window manager nothing holds the window to its minimum, and a window
                    # narrower than its menu bar is the toolkit's own trouble: not below 447.
                    for size in ((447, 200), (300, 100), (984, 728)) if wm else ((447, 200), (984, 728)):
                        s.xdotool("windowsize", s.window, *size)
                        time.sleep(1)
                        settled_geometry(s)
                    self.assertEqual(s.toolkit_criticals(), [])
        finally:
            server.stop()
            shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
