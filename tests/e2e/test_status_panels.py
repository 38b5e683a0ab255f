"""End-to-end tests of the status bar, the vital bars and the group display against the demo
world: hidden before log-in, shown with the sky, the clock, the bars and the group after it, alive
through a fight and a ping, with tooltips over the bars, and gone again when the server closes."""

import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import re  # noqa: E402

import harness  # noqa: E402
from harness import Session, wait_for  # noqa: E402

# A clock stopped at noon: a clear day sky (I = 255) over the Lantern Square.
NOON = ["--clock-start", "720", "--clock-speed", "0"]
DAY_SKY = (85, 170, 255)
HP_FILL, MANA_FILL, MOVE_FILL = (128, 0, 0), (0, 64, 160), (160, 160, 0)
ENEMY_FILL = (128, 64, 32)
EXP_BAND = (48, 0, 48)  # the outermost experience segment
GROUP_HP = (160, 0, 0)


def outside_text(screen):
    """The screen without the main display's text, whose coloured letters could match: what lies
    below it and what lies left of it."""
    x0, _, _, y1 = screen.display_area()
    return [(0, y1 + 3, screen.width, screen.height), (0, 0, max(x0 - 2, 0), y1 + 3)]


def counts(screen):
    boxes = outside_text(screen)
    return {name: sum(screen.count(colour, box, tolerance=0) for box in boxes) for name, colour in
            [("sky", DAY_SKY), ("hp", HP_FILL), ("mana", MANA_FILL), ("move", MOVE_FILL),
             ("enemy", ENEMY_FILL), ("exp", EXP_BAND), ("group", GROUP_HP)]}


def find(screen, colour):
    """The first pixel of the colour under the main display (where the bars and the status bar
    are), scanning rows from the top."""
    x0, _, _, y1 = screen.display_area()
    for y in range(y1 + 3, screen.height):
        row = screen.rgb[(y * screen.width + x0) * 3:(y + 1) * screen.width * 3]
        i = row.find(bytes(colour))
        while i >= 0 and i % 3:
            i = row.find(bytes(colour), i + 1)
        if i >= 0:
            return x0 + i // 3, y
    return None


def green_text(screen, box):
    """Pixels of antialiased green text: bright green with little red or blue."""
    x0, y0, x1, y1 = box
    n = 0
    for y in range(y0, y1):
        for x in range(x0, x1):
            r, g, b = screen.pixel(x, y)
            n += g >= 150 and r <= 80 and b <= 80
    return n


# Tooltips in a fixed-pitch font, white on black: their texts then differ by their width in cells.
# (The toolkit draws them with other hinting than the client's glyphs, so the rig's text reader
# cannot read them letter by letter; the exact texts are pinned by the unit tests.)
TOOLTIP_CSS = ("tooltip, tooltip * { font-family: monospace; font-size: 8pt; color: white; background: black; "
               "background-color: black; text-shadow: none; box-shadow: none; border: none; }\n")


def ink_cells(screen, box, cell_width):
    """How many character cells the ink inside box spans, from its first to its last column."""
    x0, y0, x1, y1 = box
    W, mask = screen.width, screen.mask
    columns = [x for x in range(x0, x1) if any(mask[y * W + x] for y in range(y0, y1))]
    if not columns:
        return 0
    return -(-(columns[-1] - columns[0] + 1) // cell_width)


def tooltip_widths(s, cell_width):
    """The widths in cells of the texts of the client's visible tooltip windows."""
    rc, out = s.xdotool("search", "--onlyvisible", "--name", "^quorveth$")
    boxes = []
    for window in out.split() if rc == 0 else []:
        rc, geometry = s.xdotool("getwindowgeometry", window)
        pos = re.search(r"Position: (-?\d+),(-?\d+)", geometry)
        size = re.search(r"Geometry: (\d+)x(\d+)", geometry)
        if pos and size and int(size.group(1)) > 20:
            x, y = max(int(pos.group(1)), 0), max(int(pos.group(2)), 0)
            boxes.append((x, y, x + int(size.group(1)), y + int(size.group(2))))
    if not boxes:
        return []
    shot = s.screenshot("tooltip")
    return [ink_cells(shot, box, cell_width) for box in boxes]


class StatusPanels(unittest.TestCase):
    def log_in(self, s, server, name="aldric"):
        wait_for(lambda: server.hello_lines(), 30, "the hello line")
        s.type_line(name)
        wait_for(lambda: name in server.lines(), 20, "the name at the server")
        s.type_line("secret")
        wait_for(lambda: s.window_name() == "Quorveth - Player " + name.capitalize(), 30, "the log-in")

    def test_panels_show_at_log_in_live_and_go_at_the_end(self):
        folder = harness.artefact_dir("status_panels_server")
        server = harness.DemoServer(folder, "server", NOON, login=True)
        try:
            with Session("status_panels", server=False, server_address=server.address) as s:
                wait_for(lambda: server.hello_lines(), 30, "the hello line")
                before = s.wait_screen("before log-in", lambda sc: sc.display_area(), 30, "the main display")[0]
                self.assertEqual(set(counts(before).values()), {0}, counts(before))

                self.log_in(s, server)

                def shown(sc):
                    c = counts(sc)
                    return all(c[k] > 50 for k in ("sky", "hp", "mana", "move", "exp", "group")) and c
                shot, c = s.wait_screen("panels shown", shown, 60, "the sky, bars and group")
                self.assertEqual(c["enemy"], 0)  # no enemy yet

                # The clock's text sits right of the sky, the ping text (after a ping) right of it.
                sky_x, sky_y = find(shot, DAY_SKY)
                bar_top = sky_y - 1
                s.type_line("//ping")
                wait_for(lambda: "qvping" in server.lines(), 20, "the ping at the server")
                s.wait_screen("ping shown", lambda sc: green_text(sc, (sky_x, bar_top, sc.width, bar_top + 21)) > 5,
                              30, "the green ping time")

                # A fight: the enemy's bar fills orange and empties again when the rat is dead.
                s.type_line("kill rat")
                s.wait_screen("fighting", lambda sc: counts(sc)["enemy"] > 20, 30, "the enemy's health")
                s.wait_screen("fight over", lambda sc: counts(sc)["enemy"] == 0, 60, "the end of the fight")

                # The server closes: every panel goes.
                s.type_line("close")
                s.wait_screen("closed", lambda sc: not any(counts(sc).values()), 60, "the panels gone")
        finally:
            server.stop()

    def test_tooltips_over_the_bars_and_the_sky(self):
        reader = harness.shared_reader()
        home = tempfile.mkdtemp(prefix="quorveth-e2e-home-")
        os.makedirs(os.path.join(home, ".config", "gtk-3.0"))
        with open(os.path.join(home, ".config", "gtk-3.0", "gtk.css"), "w") as f:
            f.write(TOOLTIP_CSS)
        server = harness.DemoServer(harness.artefact_dir("status_tooltips_server"), "server", NOON, login=True)
        try:
            with Session("status_tooltips", server=False, server_address=server.address, home=home) as s:
                self.log_in(s, server)
                shot, _ = s.wait_screen("panels shown", lambda sc: all(counts(sc)[k] > 50 for k in ("sky", "hp", "mana")),
                                        60, "the sky and the bars")
                for colour, text in [(HP_FILL, "Your current health."), (MANA_FILL, "Your current mana."),
                                     (MOVE_FILL, "Your current movement."), (DAY_SKY, "The sky is clear.")]:
                    x, y = find(shot, colour)
                    # A small move inside the area: the toolkit shows a tooltip after motion.
                    s.xdotool("mousemove", x + 3, y + 2)
                    s.xdotool("mousemove", x + 4, y + 2)
                    wait_for(lambda: len(text) in tooltip_widths(s, reader.w), 30, f"the tooltip {text!r}")
        finally:
            server.stop()
            shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
