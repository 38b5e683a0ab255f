"""End-to-end tests of the client on the accessibility bus, read as a screen reader reads it
(pyatspi on a session bus and the AT-SPI bus beside the display): the game text in the
scrollback, new lines as text events, the named and focused input line."""

import json
import os
import re
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from harness import Session, wait_for  # noqa: E402

PROBE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "atspi_probe.py")
# pyatspi is Debian's: the system interpreter has it.
SYSTEM_PYTHON = "/usr/bin/python3"


def probe_env(s):
    return dict(os.environ, DISPLAY=s.xvfb.display, **s.accessibility.env)


def probe(s, *args, timeout=60):
    r = subprocess.run([SYSTEM_PYTHON, PROBE] + [str(a) for a in args], env=probe_env(s), stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, timeout=timeout * harness.SCALE)
    if r.returncode:
        raise AssertionError(f"atspi_probe {args} failed: {r.stderr.decode(errors='replace')[-2000:]}")
    return json.loads(r.stdout)


def with_role(objects, role):
    return [o for o in objects if o["role"] == role]


class AccessibilityTest(unittest.TestCase):
    def test_scrollback_text_events_input_line_and_panels(self):
        folder = harness.artefact_dir("atspi_server")
        # A clock stopped at noon and a log-in, after which the status bar and the bars show.
        server = harness.DemoServer(folder, "server", ["--clock-start", "720", "--clock-speed", "0"], login=True)
        try:
            self.check_session(server)
        finally:
            server.stop()

    def check_session(self, server):
        with Session("atspi_text", server=False, server_address=server.address, window_manager=True,
                     accessibility=True) as s:
            s.log_in(server, password="secret")
            def welcomed():
                terms = [o for o in with_role(probe(s, "tree"), "terminal") if o["name"] == "Game text"]
                return terms if terms and "Welcome to the Quorveth demo world." in terms[0]["text"] else None
            game = wait_for(welcomed, 60, "the welcome in the game text")[0]
            # Server lines, not pieces wrapped to the window: each line of the welcome is whole.
            self.assertIn("\nType help for the commands this little world knows.\n", game["text"])

            # A later line arrives as a text event of the game text while the player types.
            listener = subprocess.Popen([SYSTEM_PYTHON, PROBE, "listen", str(8 * harness.SCALE)], env=probe_env(s),
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            try:
                self.assertEqual(listener.stderr.readline().strip(), b"listening")
                s.type_line("say lanterns at dusk")
                out, err = listener.communicate(timeout=60 * harness.SCALE)
            finally:
                harness._stop(listener)
            events = json.loads(out)
            said = [e for e in events if e["role"] == "terminal" and "You say 'lanterns at dusk'" in e["text"]]
            self.assertEqual(len(said), 1, events)

            # What the player typed sits in the focused input line, named "Command", also after a
            # click on the scrollback.
            x, y, w, h = s.geometry()
            s.xdotool("mousemove", "--window", s.window, w // 2, h // 3, "click", 1)
            s.xdotool("type", "--delay", 5, "--", "north")
            def typed():
                focused = probe(s, "focused")
                return focused if any(o["name"] == "Command" and o.get("text") == "north" for o in focused) else None
            focused = wait_for(typed, 20, "the typed text in the focused Command line")
            self.assertEqual([o["role"] for o in focused], ["text"])

            # The panels say their values in words: the hit points and the clock.
            def panel_words():
                words = [o["name"] + " | " + o["description"] for o in probe(s, "tree")
                         if o["role"] in ("label", "status bar")]
                return words if any("Hit points " in w for w in words) and any("Time " in w for w in words) else None
            words = wait_for(panel_words, 30, "the hit points and the clock in the panels' words")
            self.assertTrue(any(re.search(r"Hit points \d+ of \d+", w) for w in words), words)
            self.assertTrue(any(re.search(r"Time 12:00", w) for w in words), words)

            # The group display says each member's name and state; the automap its area and exits.
            s.type_line("look")
            def map_and_group():
                words = [o["name"] for o in with_role(probe(s, "tree"), "label")]
                group = [w for w in words if w.startswith("Group of ")]
                area = [w for w in words if w.startswith("Area ")]
                return (group, area) if group and area else None
            group, area = wait_for(map_and_group, 30, "the group's and the map's words")
            self.assertRegex(group[0], r"^Group of \d+: Aldric, hit points \d+ of \d+, mana \d+ of \d+, "
                                       r"movement \d+ of \d+(; .+)?$")
            self.assertRegex(area[0], r"^Area [A-Z][A-Za-z ]+, exits (north|east|south|west|up|down)")

            # A popup window's text reads as the server sent it, once its button opened it.
            s.type_line("who")
            buttons = [o["name"] for o in with_role(probe(s, "tree"), "push button")]
            self.assertIn("who", buttons)
            # (The Popups menu lists them too: its item is a "check menu item" of that name.)
            self.assertTrue(probe(s, "act", "who", "push button"))
            def popup_text():
                return [o for o in with_role(probe(s, "tree"), "terminal") if "Players online" in o.get("text", "")]
            popup = wait_for(popup_text, 30, "the who popup's text")[0]
            self.assertIn("players.", popup["text"])

            # A hint button is a push button named by the server's label; its action sends its command.
            buttons = {o["name"]: o for o in with_role(probe(s, "tree"), "push button")}
            self.assertIn("click", buttons["Drink"]["actions"])
            self.assertNotIn("drink from the fountain", server.lines())
            self.assertTrue(probe(s, "act", "Drink"))
            wait_for(lambda: "drink from the fountain" in server.lines(), 20, "the button's command at the server")

    def test_map_frame_says_the_area_and_exits(self):
        # The map in a window of its own: its words are read inside that frame.
        folder = harness.artefact_dir("atspi_map_server")
        server = harness.DemoServer(folder, "server", login=True)
        home = harness.home_with_character("Aldric", {"automap_docked": 0})
        try:
            with Session("atspi_map", server=False, server_address=server.address, window_manager=True,
                         accessibility=True, home=home) as s:
                s.log_in(server, password="secret")
                def in_map_frame():
                    tree = probe(s, "tree")
                    frames = [i for i, o in enumerate(tree) if o["role"] == "frame" and o["name"] == "Quorveth Map"]
                    if not frames:
                        return None
                    top = tree[frames[0]]["depth"]
                    inside = []
                    for o in tree[frames[0] + 1:]:
                        if o["depth"] <= top:
                            break
                        inside.append(o)
                    words = [o["name"] for o in inside if o["name"].startswith("Area ")]
                    return words or None
                words = wait_for(in_map_frame, 30, "the area's words inside the map's frame")
                self.assertRegex(words[0], r"^Area [A-Z][A-Za-z ]+, exits (north|east|south|west|up|down)")
        finally:
            shutil.rmtree(home, ignore_errors=True)
            server.stop()

    def test_orca_names_the_input_line_and_speaks_arriving_lines(self):
        folder = harness.artefact_dir("orca_server")
        server = harness.DemoServer(folder, "server", login=True)
        speech = harness.RecordingSpeech(folder)
        orca = None
        try:
            with Session("orca", server=False, server_address=server.address, window_manager=True,
                         accessibility=True) as s:
                s.log_in(server, password="secret")
                log = open(os.path.join(s.folder, "orca_debug.txt"), "wb")
                orca = subprocess.Popen(["orca", "--debug-file", os.path.join(s.folder, "orca_debug.txt")],
                                        env=dict(probe_env(s), HOME=s.home, SPEECHD_ADDRESS=speech.address),
                                        stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
                log.close()
                wait_for(lambda: "Screen reader on." in "\n".join(speech.spoken()), 60, "Orca's greeting")

                # The keyboard is in the input line: Orca names it when it gets there.
                s.type_line("", enter=False)
                wait_for(lambda: any("Command" in line for line in speech.spoken()), 30,
                         "Orca naming the input line")

                # A server line arriving while the player types is spoken, once.
                s.type_line("say lanterns at dusk")
                said = "You say 'lanterns at dusk'"
                wait_for(lambda: any(said in line for line in speech.spoken()), 30, "Orca speaking the server's line")
                s.type_line("say a second lantern")
                wait_for(lambda: any("You say 'a second lantern'" in line for line in speech.spoken()), 30,
                         "Orca speaking the next line")
                spoken = speech.spoken()
                self.assertEqual(len([line for line in spoken if said in line]), 1, spoken)
                # The notice holds the server's line, not the client's echo of the command before it.
                notice = [line for line in spoken if said in line][0]
                self.assertNotIn(">say", notice)
        finally:
            harness._stop(orca)
            speech.stop()
            server.stop()


if __name__ == "__main__":
    unittest.main()
