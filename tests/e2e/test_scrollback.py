"""End-to-end tests of looking back in the scrollback: the find bar (Control+F, stepping through the
matches, Escape back to the newest text and the input line), read back from the screen, and the
Scrollback Lines limit (lines leaving a block at a time, memory flat, a reader's place kept)."""

import os
import re
import shutil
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


    def test_a_limit_keeps_the_newest_lines_a_block_at_a_time(self):
        limit = 10000
        server = harness.DemoServer(harness.artefact_dir("limit_server"), "server", login=True)
        # Typing does not pull a scrolled-back display down: the reader's place shows.
        home = harness.home_with_character("Aldric", {"scrollback_lines": limit, "locking_scrollback_enable": 1})
        try:
            with harness.Session("limit", server=False, server_address=server.address, home=home) as s:
                s.log_in(server)
                s.type_line("//debuglevel 3")
                s.type_line("chronicle 12000")
                following, _ = s.wait_screen("first", lambda sc: self.reader.find(sc, r"^Chronicle 12000 done\.$"),
                                             120, "the first chronicle")
                # 15 000 more lines in a few seconds; meanwhile the player pages back and reads.
                drops = s.log().count("Scrollback: ")
                s.type_line("chronicle 15000 6")
                self.press(s, "Prior", "Prior", "Prior")
                time.sleep(1)  # the last page taken before the screen is read
                reading, _ = s.wait_screen("reading", lambda sc: sc.take_area(following) and
                                           self.reader.find(sc, r"^Chronicle 12000 line 00119\d\d: "), 30,
                                           "the lines read")
                read = self.reader.read(reading)
                wait_for(lambda: s.log().count("Scrollback: ") > drops, 120, "lines leaving the display")
                time.sleep(3)
                later = s.screenshot("still_reading").take_area(following)
                self.assertEqual(self.reader.read(later), read, later.path)
                # Back to the newest text once all of it came; three floods of 50 000 lines (and a few).
                self.press(s, "ctrl+q")
                s.wait_screen("back", lambda sc: self.reader.find(sc, r"^Chronicle 15000 done\.$"), 120,
                              "the end of the 15 000 lines")
                sizes = []
                for count in (50000, 50001, 50002):
                    s.type_line(f"chronicle {count}")
                    s.wait_screen(f"flood_{count}", lambda sc: self.reader.find(sc, rf"^Chronicle {count} done\.$"),
                                  300, f"{count} lines")
                    time.sleep(1)
                    sizes.append(s.rss_kb())
                left = [tuple(int(x) for x in m) for m in re.findall(
                    r"Scrollback: (\d+) lines left the display \(\d+ display lines\), (\d+) kept in (\d+) bytes\.",
                    s.log())]
                print(f"  [lines left, kept, bytes held: {left}; resident kB after each flood: {sizes}]",
                      file=sys.stderr)
                self.assertGreater(len(left), 5)
                # A chronicle line takes 52 bytes with its line end: a 2 MB block holds 2 MB / 52 of
                # them. Lines leave once one more read (of at most a few hundred lines) passed the
                # limit and a block.
                block_lines = 2 * 1024 * 1024 // 52
                for gone, kept, _ in left:
                    self.assertGreaterEqual(kept, limit)
                    self.assertLessEqual(kept + gone, limit + block_lines + 1000)
                # What the display holds stays flat from the first 2 MB block that left on: the
                # floods after it bring 100 000 lines (over 7 MB with their records) and add less
                # than a block and a page of line records.
                held = [b for _, _, b in left[3:]]
                self.assertLess(max(held) - min(held), 3 * 1024 * 1024, held)
                s.assert_no_toolkit_criticals()
        finally:
            server.stop()
            shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
