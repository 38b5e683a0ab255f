"""End-to-end tests of sound: the demo server's "sound" tags play the sound pack's decoded samples
through a real output device (ALSA's file plugin), a hostile sound name reads nothing outside the
pack, and without any device the client plays silently and says so once in its log."""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import test_buttons_channels_popups as buttons  # noqa: E402
from audio_sink import AudioSink, apply_fades, click_frames, stereo_frames  # noqa: E402
from harness import Session, wait_for  # noqa: E402


def make_ogg(path, channels, seconds, tones):
    """A sound file as the pack holds them: 44100 Hz, quiet enough to stay below the mixer's knee."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    wav = path + ".wav"
    synth = ["synth", str(seconds)] + tones + ["vol", "0.3"]
    subprocess.run(["sox", "-n", "-r", "44100", "-c", str(channels), "-b", "16", wav] + synth, check=True, timeout=60)
    subprocess.run(["oggenc", "-Q", "-q", "3", "-s", "1", "-o", path, wav], check=True, timeout=60)
    os.unlink(wav)


def decoded(path):
    """The file's samples as libvorbisfile gives them (oggdec uses the same decoder)."""
    r = subprocess.run(["oggdec", "-Q", "-R", "-o", "-", path], check=True, stdout=subprocess.PIPE, timeout=60)
    return list(struct.unpack("<%dh" % (len(r.stdout) // 2), r.stdout))


class Sound(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="quorveth-e2e-home-")
        self.config = os.path.join(self.home, ".Quorveth")
        self.pack = os.path.join(self.config, "soundpack")

    def tearDown(self):
        shutil.rmtree(self.home, ignore_errors=True)

    def test_sound_tags_play_the_decoded_sounds_and_hostile_names_play_nothing(self):
        door = os.path.join(self.pack, "demo", "door.ogg")
        hit = os.path.join(self.pack, "demo", "hit.ogg")
        make_ogg(door, 1, 0.3, ["sine", "330"])
        make_ogg(hit, 2, 0.2, ["sine", "500", "sine", "750"])
        # A real sound file beside the pack: a name with ".." would reach it.
        outside = os.path.join(self.config, "outside.ogg")
        make_ogg(outside, 1, 0.3, ["sine", "1000"])
        expected = {
            "door": stereo_frames(apply_fades(decoded(door), 1), 1),
            "hit": stereo_frames(apply_fades(decoded(hit), 2), 2),
            "outside": stereo_frames(apply_fades(decoded(outside), 1), 1),
        }
        sink = AudioSink()
        try:
            with Session("sound_tags", home=self.home, client_env=sink.env()) as s:
                wait_for(lambda: s.server.hello_lines(), 30, "the hello line")
                wait_for(lambda: sink.received > 0, 30, "the audio stream")
                s.type_line("open")
                wait_for(lambda: sink.contains(expected["door"]), 30, "the door in the audio output")
                s.type_line("sound demo/hit")
                wait_for(lambda: sink.contains(expected["hit"]), 30, "the stereo hit in the audio output")
                self.assertIn("loaded sound 'soundpack/demo/door.ogg'.", s.log())
                # The miss is not in this pack: looked for, not found, nothing else happens.
                s.type_line("sound demo/miss")
                wait_for(lambda: "no sound available for 'demo/miss'" in s.log(), 20, "the missing miss")

                for name in ("../outside", "demo/../../outside", "/" + outside[:-4].lstrip("/")):
                    s.type_line("sound " + name)
                    wait_for(lambda: f"no sound available for '{name}'" in s.log(), 20, f"the refusal of {name}")
                # The next sound still plays, and nothing of the outside file ever did.
                s.type_line("open")
                wait_for(lambda: sink.samples().count(expected["door"]) >= 2, 30, "the second door")
                self.assertFalse(sink.contains(expected["outside"]))
                self.assertNotIn("outside.ogg", s.log())
                self.assertTrue(s.alive())
                s.type_line("//quit")
                self.assertEqual(s.wait_exit(30), 0)
        finally:
            sink.close()
        log = open(os.path.join(self.config, "quorveth_log.txt"), encoding="latin-1").read()
        self.assertNotIn("unable to open audio path", log)
        self.assertIn("Requested output latency", log)

    def test_the_demo_world_plays_the_pack_it_downloaded(self):
        web = harness.DemoWebServer(harness.artefact_dir("sound_downloaded_pack_web"), "web")
        self.addCleanup(web.stop)
        sink = AudioSink()
        try:
            env = dict(sink.env(), QUORVETH_WEB_SERVER=web.address)
            with Session("sound_downloaded_pack", home=self.home, client_env=env) as s:
                wait_for(lambda: "Soundpack update success, sleeping six hours." in s.log(), 90, "the sound pack")
                for word, name, channels in (("ring", "bell", 2), ("open", "door", 1), ("north", "footstep", 1)):
                    path = os.path.join(self.pack, "demo", name + ".ogg")
                    frames = stereo_frames(apply_fades(decoded(path), channels), channels)
                    s.type_line(word)
                    wait_for(lambda: sink.contains(frames), 30, f"the {name} in the audio output")
                s.type_line("//quit")
                self.assertEqual(s.wait_exit(30), 0)
        finally:
            sink.close()

    def test_enable_sounds_in_the_menu_closes_and_opens_the_output(self):
        door = os.path.join(self.pack, "demo", "door.ogg")
        make_ogg(door, 1, 0.3, ["sine", "330"])
        frames = stereo_frames(apply_fades(decoded(door), 1), 1)

        def switch_sounds(s):
            # "Enable Sounds" is the Preferences menu's last item but one: up twice from the top.
            # (Once per session: a second Alt+P would go on to "Popups", which shares the letter.)
            s.xdotool("mousemove", "--window", s.window, *s.input_point)
            for key in ("alt+p", "Up", "Up", "Return"):
                time.sleep(0.3)  # a person's pace: each key is handled before the next
                s.xdotool("key", key)

        sink = AudioSink()
        try:
            with Session("sound_menu_off", home=self.home, client_env=sink.env()) as s:
                wait_for(lambda: s.server.hello_lines(), 30, "the hello line")
                wait_for(lambda: sink.received > 0, 30, "the audio stream")
                switch_sounds(s)
                # Closed: nothing more arrives at the device.
                last = []

                def settled():
                    last.append(sink.received)
                    return len(last) > 10 and last[-1] == last[-11]
                wait_for(settled, 20, "the output to close")
                s.type_line("open")
                s.type_line("look")
                wait_for(lambda: "look" in s.transcript(), 20, "'look' at the server")
                self.assertNotIn("soundpack/demo/door.ogg", s.log())
                self.assertFalse(sink.contains(frames))
                s.type_line("//quit")
                self.assertEqual(s.wait_exit(30), 0)
            with open(os.path.join(self.config, "quorveth.cfg"), encoding="latin-1") as f:
                self.assertIn("<system_audio_enable>0</system_audio_enable>", f.read())

            # The next start keeps sound off and opens nothing until the menu switches it on.
            with Session("sound_menu_on", home=self.home, client_env=sink.env()) as s:
                wait_for(lambda: s.server.hello_lines(), 30, "the hello line")
                self.assertEqual(s.log().count("Requested output latency"), 1)
                switch_sounds(s)
                wait_for(lambda: s.log().count("Requested output latency") == 2, 20, "the output opened again")
                s.type_line("open")
                wait_for(lambda: sink.contains(frames), 30, "the door after sound came back on")
                self.assertNotIn("unable to start audio", s.log())
                s.type_line("//quit")
                self.assertEqual(s.wait_exit(30), 0)
        finally:
            sink.close()

    def test_a_button_press_plays_the_click(self):
        buttons.write_character(self.home)
        server = harness.DemoServer(harness.artefact_dir("sound_click_server"), "server", login=True)
        self.addCleanup(server.stop)
        sink = AudioSink()
        try:
            with Session("sound_click", server=False, server_address=server.address, home=self.home,
                         client_env=sink.env()) as s:
                buttons.log_in(s, server)
                _, _, width, _ = s.geometry()
                top = buttons.client_top(s)
                # The direction button "N" of the right-hand column.
                s.xdotool("mousemove", "--window", s.window, width - 97 - 2 + 33 + 15, top + 33 + 2 + 15, "click", 1)
                wait_for(lambda: "north" in server.lines(), 30, "'north' at the server")
                self.assertEqual(len(click_frames()), 351 * 4)
                wait_for(lambda: sink.contains(click_frames()), 30, "the click in the audio output")
        finally:
            sink.close()

    def test_without_a_device_the_client_plays_silently_and_says_so_once(self):
        make_ogg(os.path.join(self.pack, "demo", "door.ogg"), 1, 0.2, ["sine", "330"])
        env = {"ALSA_CONFIG_PATH": ""}
        with Session("sound_no_device", home=self.home, client_env=env) as s:
            wait_for(lambda: s.server.hello_lines(), 30, "the hello line")
            s.type_line("open")
            s.type_line("//soundtest demo/door")
            s.type_line("look")
            wait_for(lambda: "look" in s.transcript(), 20, "'look' at the server")
            self.assertTrue(s.alive())
            log = s.log()
            self.assertEqual(log.count("Error in start_audio_internal() - no device available."), 1, log)
            self.assertEqual(log.count("Warning in vesk_mw::delayed_initialization() - unable to open audio path."
                                       "  Disabling in config."), 1)
            # Sound is off now: the tags are ignored, nothing is even loaded.
            self.assertNotIn("soundpack/demo/door.ogg", log)
            s.type_line("//quit")
            self.assertEqual(s.wait_exit(30), 0)


if __name__ == "__main__":
    unittest.main()
