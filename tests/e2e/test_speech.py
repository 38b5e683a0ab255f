"""End-to-end tests of the client's own speech of incoming text, through a speech-dispatcher that
records what it is asked to say: the server's lines in order without colour codes, the Preferences
item that switches it, Control to stop it, the bound on waiting lines in a flood, and the one notice
when no speech service answers."""

import os
import re
import shutil
import tempfile
import time
import unittest

import harness
from harness import RecordingSpeech, Session, wait_for

LOOK = ["The Lantern Square",
        "Cobbles glisten under a ring of brass lanterns. A fountain murmurs; roads lead",
        "north to the market and east to the harbour.",
        "Exits: north east"]
BANNER_END = "Type help for the commands this little world knows."


def contains_in_order(lines, wanted):
    """Whether wanted appears in lines as consecutive lines."""
    return any(lines[i:i + len(wanted)] == wanted for i in range(len(lines) - len(wanted) + 1))


class Speech(unittest.TestCase):
    def session(self, name, speech, settings=None, login=False, env=None):
        """A session whose character has these settings, speaking to the recording service."""
        home = harness.home_with_character("Aldric", settings or {})
        self.addCleanup(shutil.rmtree, home, True)
        client_env = {"SPEECHD_ADDRESS": speech.address if speech else "unix_socket:/nonexistent/speechd.sock"}
        client_env.update(env or {})
        if login:
            return Session(name, home=home, client_env=client_env, server=False,
                           server_address=self.login_server(name))
        return Session(name, home=home, client_env=client_env)

    def login_server(self, name):
        server = harness.DemoServer(harness.artefact_dir(name + "_server"), "server", login=True)
        self.addCleanup(server.stop)
        self.server = server
        return server.address

    def speech(self, name, seconds=0.0):
        speech = RecordingSpeech(harness.artefact_dir(name + "_speech"), seconds)
        self.addCleanup(speech.stop)
        return speech

    def toggle_speech_item(self, s):
        """Preferences / Speak Incoming Text by its accelerator letters, the menu drawn in between."""
        s.xdotool("mousemove", "--window", s.window, *s.input_point)

        def preferences_open():
            # "&Popups" shares the letter: Alt+P goes to the two menus in turn.
            time.sleep(0.3)
            s.xdotool("key", "alt+p")
            try:
                s.wait_screen("preferences", lambda shot: min(shot.pixel(100, 70) + shot.pixel(100, 150)) > 200, 3,
                              "the preferences menu open")
                return True
            except harness.WaitTimeout:
                s.xdotool("key", "Escape")
                return False
        wait_for(preferences_open, 30, "the preferences menu")
        s.xdotool("key", "i")
        s.wait_screen("menu closed", lambda shot: min(shot.pixel(100, 150)) < 200, 20, "the menu closed")

    def test_server_lines_are_spoken_in_order_without_colours_or_the_echo(self):
        speech = self.speech("speech_order")
        with self.session("speech_order", speech, {"speak_incoming": 1}) as s:
            wait_for(lambda: BANNER_END in speech.spoken(), 60, "the banner spoken")
            s.type_line("look")
            wait_for(lambda: contains_in_order(speech.spoken(), LOOK), 30, "the room spoken in order")
            s.type_line("say the fountain is cold")
            wait_for(lambda: "You say 'the fountain is cold'" in speech.spoken(), 30, "the answer spoken")
            spoken = speech.spoken()
            self.assertIn("Welcome to the Quorveth demo world.", spoken)
            # The echo of what the player typed is the client's, not the server's.
            self.assertNotIn("look", spoken)
            self.assertNotIn("say the fountain is cold", spoken)
            self.assertFalse([line for line in spoken if "\x1b" in line or "[0m" in line or not line.strip()], spoken)

    def test_the_menu_item_switches_speech_without_telling_the_server(self):
        speech = self.speech("speech_menu")
        with self.session("speech_menu", speech, login=True) as s:
            s.log_in(self.server)
            s.type_line("look")
            time.sleep(2)
            self.assertEqual(speech.spoken(), [], "off by default")
            statuses = [line for line in self.server.lines() if line.startswith("qvclstatus")]
            self.toggle_speech_item(s)
            s.type_line("look")
            wait_for(lambda: contains_in_order(speech.spoken(), LOOK), 30, "the room spoken once switched on")
            time.sleep(1)
            self.assertEqual([line for line in self.server.lines() if line.startswith("qvclstatus")], statuses,
                             "the server's status line does not report speech")
            self.toggle_speech_item(s)
            before = speech.spoken()
            s.type_line("say quiet now")
            wait_for(lambda: "say quiet now" in self.server.lines(), 20, "the command at the server")
            time.sleep(2)
            self.assertEqual(speech.spoken(), before, "switched off again")

    def test_control_alone_stops_the_speech_at_once(self):
        # Each text takes three seconds to say, so the help's lines wait in the queue.
        speech = self.speech("speech_stop", seconds=3)
        with self.session("speech_stop", speech, {"speak_incoming": 1}) as s:
            wait_for(lambda: BANNER_END in speech.spoken(), 60, "the banner spoken")
            time.sleep(3.5)  # said to its end: the help's first line goes at once, the rest wait
            s.type_line("help")
            wait_for(lambda: "Commands:" in speech.spoken(), 30, "the help's first line spoken")
            # Every line of the help has arrived (lines arriving after the key are spoken again).
            time.sleep(1.5)
            s.xdotool("key", "ctrl")
            stopped = len(speech.spoken())
            time.sleep(3)
            spoken = speech.spoken()
            # At most the line handed over as the key went down follows.
            self.assertLessEqual(len(spoken), stopped + 1, spoken)
            self.assertFalse([line for line in spoken if "Guides and maps" in line], "waiting lines are dropped")
            s.type_line("say still here")
            wait_for(lambda: "You say 'still here'" in speech.spoken(), 30, "speech after the stop")

    def test_a_flood_drops_to_the_newest_line_and_says_how_many_it_skipped(self):
        speech = self.speech("speech_flood")
        with self.session("speech_flood", speech, {"speak_incoming": 1}) as s:
            wait_for(lambda: BANNER_END in speech.spoken(), 60, "the banner spoken")
            start = len(speech.spoken())
            s.type_line("burst 0.1")
            done = wait_for(lambda: [m for m in map(re.compile(r"^Burst done: (\d+) lines\.$").match, speech.spoken())
                                     if m], 120, "the flood's last line spoken")
            total = int(done[0].group(1))
            flood = speech.spoken()[start:]
            numbers = [int(line[:7]) for line in flood if re.match(r"^\d{7} ", line)]
            skipped = [int(m.group(1)) for m in map(re.compile(r"^skipped (\d+) lines?$").match, flood) if m]
            self.assertEqual(numbers, sorted(set(numbers)), "in order, none twice")
            self.assertTrue(skipped, flood[:30])
            self.assertEqual(len(numbers) + sum(skipped), total, "every line is either spoken or counted")
            self.assertLess(len(numbers), total // 4, "most of the flood was skipped")
            self.assertEqual(flood[-1], done[0].group(0))
            self.assertTrue(s.alive())

    def test_without_a_speech_service_the_client_says_so_once_and_goes_on(self):
        with self.session("speech_none", None, {"speak_incoming": 1}) as s:
            reader = harness.shared_reader()
            notice = r"^No speech service answers \(is speech-dispatcher installed and running\?\): incoming text"
            s.wait_screen("told", lambda shot: reader.find(shot, notice), 60, "the notice")
            # Switching it off and on again tries again, and does not repeat the notice.
            self.toggle_speech_item(s)
            self.toggle_speech_item(s)
            s.type_line("look")
            shot, _ = s.wait_screen("look", lambda shot: reader.find(shot, r"^Exits: north east$"), 30, "the room")
            self.assertEqual(len([line for line in reader.read(shot) if re.search(notice, line)]), 1)
            self.assertTrue(s.alive())


if __name__ == "__main__":
    unittest.main()
