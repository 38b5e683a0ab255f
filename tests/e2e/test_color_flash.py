"""End-to-end tests of the colour flash: a "colorflash" event from the demo server tints the
scrollback's background (read from the screen's pixels) and the background returns to black once
the flash is over; with the character's "Show Color Flash Events" off nothing is tinted."""

import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Session, wait_for  # noqa: E402

# Red within two ticks, held for 100 ticks (2 s at 50 ticks a second; a loaded test build may
# manage only a few ticks a second), then black again.
HELD_RED = "flash 000000 C00000 2 C00000 100 000000 2"
RED = (0xC0, 0, 0)
BLACK = (0, 0, 0)


class ColorFlash(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.reader = harness.shared_reader()

    @staticmethod
    def background(screen):
        """A pixel of the scrollback where no text is: the middle of its top row of lines."""
        x0, y0, x1, y1 = screen.display_area()
        return screen.pixel((x0 + x1) // 2, y0 + 10)

    def test_a_flash_tints_the_background_and_ends(self):
        with Session("colorflash_tints") as s:
            wait_for(lambda: s.server.hello_lines(), 30, "the hello line")
            s.type_line(HELD_RED)
            wait_for(lambda: HELD_RED in s.transcript(), 20, "the flash request at the server")
            s.wait_screen("red", lambda sc: self.background(sc) == RED, 30, "a red background")
            s.wait_screen("black_again", lambda sc: self.background(sc) == BLACK, 180, "the background black again")

    def test_nothing_flashes_when_the_setting_is_off(self):
        home = harness.home_with_character("Brenna", {"colorflash_enable": 0})
        try:
            with Session("colorflash_off", home=home) as s:
                wait_for(lambda: s.server.hello_lines(), 30, "the hello line")
                s.type_line(HELD_RED)
                # The answer to a later line arrives after the event: by then a flash would show.
                s.type_line("say after the flash")
                shot, _ = s.wait_screen("after", lambda sc: self.reader.find(sc, r"You say 'after the flash'$"), 30)
                self.assertEqual(self.background(shot), BLACK, shot.path)
        finally:
            shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
