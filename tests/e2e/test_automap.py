"""End-to-end tests of the automap: after the log-in the demo world's map is drawn in the docked
map (its terrain colours read back from the screen), a click on the compass's north arrow walks
north, a failed move jolts the picture and settles it again, a fight shows in the header, and a
flood of maps leaves the client responsive with the newest map shown."""

import os
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Session, wait_for  # noqa: E402

S = 11                      # the default cell size
VIEW = 18 * S + 3           # the renderer's side
A = VIEW // 2               # its centre, the player's room
MAP_HEIGHT = VIEW + 23      # the automap window with its header

# Terrain base colours of the demo world's rooms (their textures add lighter and darker dots).
SQUARE = (0xc0, 0xc0, 0xc0)
STREET = (0x80, 0x80, 0x80)
FOREST = (0x00, 0x80, 0x00)
LAKE = (0x00, 0x20, 0xd0)


def map_view_origin(screen):
    """Top-left of the map view: the docked automap's left frame line is the long run of one
    colour in screen column 2; the view sits 1 pixel right of it and 22 below the window's top."""
    best = (0, 0)
    run_start, colour = 0, None
    for y in range(screen.height + 1):
        c = screen.pixel(2, y) if y < screen.height else None
        if c != colour:
            if colour not in (None, (0, 0, 0)) and y - run_start > best[1]:
                best = (run_start, y - run_start)
            run_start, colour = y, c
    top, length = best
    if length < MAP_HEIGHT - 4:
        return None
    return 3, top - 1 + 22


def count_in_view(screen, origin, colour, box=(0, 0, VIEW, VIEW)):
    x0, y0 = origin
    return screen.count(colour, (x0 + box[0], y0 + box[1], x0 + box[2], y0 + box[3]), tolerance=0)


class Automap(unittest.TestCase):
    def setUp(self):
        self.server = harness.DemoServer(harness.artefact_dir(self.id().split(".")[-1] + "_server"), "server",
                                         login=True)
        self.addCleanup(self.server.stop)

    def log_in(self, s):
        wait_for(lambda: self.server.hello_lines(), 30, "the hello line")
        s.type_line("aldric")
        wait_for(lambda: "aldric" in self.server.lines(), 20, "the name at the server")
        s.type_line("secret")
        wait_for(lambda: s.window_name() == "Quorveth - Player Aldric", 30, "the log-in")

    def wait_map(self, s, label, centre_colour):
        """Screenshots until the view rests with the centre room in centre_colour; returns the
        screen and the view's origin."""
        def drawn(screen):
            origin = map_view_origin(screen)
            if not origin:
                return None
            # A 5 x 5 patch beside the player marker, inside the centre tile.
            return origin if count_in_view(screen, origin, centre_colour, (A + 3, A + 3, A + 8, A + 8)) >= 10 else None
        return s.wait_screen(label, drawn, 30)

    def test_map_drawn_north_click_and_walkfail_jolt(self):
        with Session("automap_walk", server=False, server_address=self.server.address) as s:
            self.log_in(s)
            shot, origin = self.wait_map(s, "the square", SQUARE)
            # The forest lies north-west, the lake east, the streets around the square.
            self.assertGreater(count_in_view(shot, origin, FOREST), 200)
            self.assertGreater(count_in_view(shot, origin, LAKE), 200)
            self.assertGreater(count_in_view(shot, origin, STREET), 200)

            # The compass's north arrow: the pointer enters the view, then a click on the arrow.
            x0, y0 = origin
            s.xdotool("mousemove", x0 + A, y0 + A)
            s.xdotool("mousemove", x0 + A, y0 + A - VIEW * 41 // 100)
            s.xdotool("click", 1)
            wait_for(lambda: "north" in self.server.lines(), 20, "'north' at the server")
            shot, origin = self.wait_map(s, "the street north of the square", STREET)

            # Back to the square, then south, where no room is: walkfail 2 jolts the picture down
            # by 2s/3 pixels and it slides back. Watched through quick grabs of the view.
            s.type_line("south")
            self.wait_map(s, "back on the square", SQUARE)
            x = harness.XClient(s.xvfb.number)
            try:
                # The picture at rest: two grabs half a second apart agree (the slide is over).
                grabs = [None]

                def settled():
                    now = x.get_image(x0, y0 + 10, VIEW, 60)
                    same = now == grabs[0]
                    grabs[0] = now
                    return now if same else None

                rest = wait_for(settled, 20, "the view at rest", interval=0.5)
                jolts = []
                stop = threading.Event()

                def watch():
                    deadline = time.monotonic() + 40 * harness.SCALE
                    while not stop.is_set() and time.monotonic() < deadline:
                        rows = x.get_image(x0, y0 + 2, VIEW, 76)
                        # Shifted up by k: view row r shows what row r + k showed at rest (grab
                        # row i is view row i + 2, rest row y is view row y + 10).
                        for k in range(1, 9):
                            if rows[8] != rest[0] and all(rows[8 + y - k] == rest[y] for y in range(60)):
                                jolts.append(k)
                                stop.set()
                                break

                watcher = threading.Thread(target=watch)
                watcher.start()
                for attempt in range(12):
                    if stop.is_set():
                        break
                    s.type_line("south")
                    wait_for(lambda: self.server.lines().count("south") >= 2 + attempt, 20, "'south' at the server")
                    time.sleep(0.3)
                stop.set()
                watcher.join()
                self.assertTrue(jolts, "no frame showed the map jolted")
                self.assertLessEqual(max(jolts), 7)
                # It settles where it was, and the client still answers.
                wait_for(lambda: x.get_image(x0, y0 + 10, VIEW, 60) == rest, 20, "the view back at rest")
            finally:
                x.close()
            pinger = harness.Pinger(s.xvfb.number, s.window)
            try:
                self.assertIsNotNone(pinger.round_trip(20), "the client stopped answering")
            finally:
                pinger.close()
            s.type_line("look")
            wait_for(lambda: self.server.lines()[-1:] == ["look"], 20, "'look' after the jolts")

            # A fight turns the header's area name into a pink "Combat!" until it ends.
            def pink_in_header(screen):
                top = origin[1] - 21
                return sum(1 for y in range(top, top + 20) for x in range(x0, x0 + VIEW)
                           for r, g, b in [screen.pixel(x, y)]
                           if r > 120 and g == b and abs(g - r * 128 // 255) <= 2)

            s.type_line("spar")
            s.wait_screen("combat in the header", lambda sc: pink_in_header(sc) > 5, 20)
            s.wait_screen("combat over", lambda sc: pink_in_header(sc) == 0, 30)

    def test_flood_of_maps_is_bounded_and_the_newest_is_shown(self):
        with Session("automap_flood", server=False, server_address=self.server.address) as s:
            self.log_in(s)
            self.wait_map(s, "the square", SQUARE)
            s.type_line("north")
            self.wait_map(s, "north of the square", STREET)
            # Four hundred maps in one go, then one move: the view catches up with the newest map.
            s.type_line("mapflood 400")
            wait_for(lambda: "mapflood 400" in self.server.lines(), 20, "the flood request")
            s.type_line("south")
            wait_for(lambda: self.server.lines()[-1:] == ["south"], 20, "'south' at the server")
            self.wait_map(s, "back on the square after the flood", SQUARE)
            pinger = harness.Pinger(s.xvfb.number, s.window)
            try:
                self.assertIsNotNone(pinger.round_trip(20), "the client stopped answering")
            finally:
                pinger.close()
            wait_for(lambda: "dropping the oldest" in s.log(), 20, "the queue's log line")
            self.assertEqual(s.log().count("dropping the oldest"), 1)


if __name__ == "__main__":
    unittest.main()
