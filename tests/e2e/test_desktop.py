"""End-to-end tests of the main window on a desktop, with and without a window manager (openbox):
its smallest size keeps the scrollback, the input line and the bars, and GTK has nothing to
complain about at start-up or when windows are made small (every session fails on a CRITICAL line
of the toolkit)."""

import os
import shutil
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Session, wait_for  # noqa: E402

def settled_geometry(s, timeout=20):
    """The window's geometry once two looks half a second apart agree."""
    seen = []

    def stable():
        seen.append(s.geometry())
        return len(seen) > 1 and seen[-1] == seen[-2] and seen[-1]
    return wait_for(stable, timeout, "the window to settle", interval=0.5)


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
