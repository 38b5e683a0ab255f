"""End-to-end tests of looking back in the scrollback: the find bar (Control+F, stepping through the
matches, Escape back to the newest text and the input line), read back from the screen."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import wait_for  # noqa: E402

SELECTED = (64, 64, 64)  # the background of selected (and found) text


class Scrollback(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.reader = harness.shared_reader()

    def press(self, s, *keys):
        """Keys to whatever has the keyboard, at a person's pace."""
        for k in keys:
            time.sleep(0.2)
            s.xdotool("key", k)

    def highlighted(self, screen):
        """Indexes (from the bottom) of the lines with the highlight's background behind at least a
        cell's worth of pixels (antialiased grey text has a few pixels of that shade too)."""
        area = screen.display_area()
        found = []
        for k in range(self.reader.visible_lines(area)):
            top = self.reader.line_top(area, k)
            box = (area[0] + 1, top, area[2], top + self.reader.h)
            if screen.count(SELECTED, box, tolerance=0) >= self.reader.w * self.reader.h:
                found.append(k)
        return found

    def highlighted_line(self, screen, pattern):
        """Index of the line matching pattern when it is the one highlighted, else None."""
        screen.take_area(self.following_shot)
        found = self.reader.find(screen, pattern)
        if not found or self.highlighted(screen) != [found[0]]:
            return None
        return found

    def test_find_goes_back_to_a_word_and_escape_returns(self):
        server = harness.DemoServer(harness.artefact_dir("find_server"), "server", login=True)
        try:
            with harness.Session("find", server=False, server_address=server.address) as s:
                s.log_in(server)
                # The word 600 and 500 lines back, over two colours on its line.
                s.type_line("chronicle 100 sapphire")
                s.wait_screen("first", lambda sc: self.reader.find(sc, r"^Chronicle 100 done\.$"), 60,
                              "the first chronicle on the display")
                s.type_line("chronicle 500 sapphire")
                sent, _ = s.wait_screen("sent", lambda sc: self.reader.find(sc, r"^Chronicle 500 done\.$"), 60,
                                        "the second chronicle on the display")
                self.press(s, "ctrl+f")
                # The bar opens below the text, which still follows the newest line.
                self.following_shot, _ = s.wait_screen(
                    "find_bar_open", lambda sc: sc.display_area()[3] < sent.display_area()[3]
                    and self.reader.find(sc, r"^Chronicle 500 done\.$"), 30, "the newest line above the find bar")
                s.xdotool("type", "--delay", 20, "SAPPHIRE")
                # The newest match (case folded), on screen and highlighted.
                shot, _ = s.wait_screen("newest_match", lambda sc: self.highlighted_line(sc, r"of chronicle 500 gleams"),
                                        30, "the newest match highlighted")
                lines = self.reader.read(shot)
                self.assertFalse(any("Chronicle 500 done" in line for line in lines), shot.path)
                # Enter: the older ones, first the echo of the command that asked for the 500 lines.
                self.press(s, "Return")
                s.wait_screen("older_match", lambda sc: self.highlighted_line(sc, r"^>chronicle 500 \?+<$"),
                              30, "the echoed command highlighted")
                self.press(s, "KP_Enter")
                s.wait_screen("oldest_shown", lambda sc: self.highlighted_line(sc, r"of chronicle 100 gleams"),
                              30, "the match of the first chronicle highlighted")
                # Shift+F3: the newer one again.
                self.press(s, "shift+F3")
                s.wait_screen("newer_again", lambda sc: self.highlighted_line(sc, r"^>chronicle 500 \?+<$"),
                              30, "the echoed command again")
                # Escape: back to the newest line, nothing highlighted, the keyboard in the input line.
                self.press(s, "Escape")
                shot, _ = s.wait_screen("closed", lambda sc: self.reader.find(sc, r"^Chronicle 500 done\.$"), 30,
                                        "the newest line again")
                self.assertEqual(self.highlighted(shot), [], shot.path)
                n = len(server.lines())
                s.xdotool("type", "--delay", 20, "say found it")
                self.press(s, "Return")
                wait_for(lambda: "say found it" in server.lines()[n:], 20, "the typed line at the server")
                s.assert_no_toolkit_criticals()
        finally:
            server.stop()


if __name__ == "__main__":
    unittest.main()
