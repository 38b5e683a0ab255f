"""End-to-end tests of the sound pack updater: the client against the demo game and web servers
fetches the pack a few seconds after start, refuses a hostile name, stays responsive while 20 MB
arrive, and quits at once in the middle of a download."""

import os
import shutil
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

from harness import Session, wait_for  # noqa: E402

EFFECTS = ["demo/door.ogg", "demo/hit.ogg", "demo/miss.ogg", "demo/bell.ogg", "demo/footstep.ogg"]
HOSTILE = "0123456789abcdef0123 4 ../escape.ogg"


def note(text):
    print(f"  [{text}]", file=sys.stderr, flush=True)


def manifest_names(path):
    try:
        with open(path, encoding="latin-1") as f:
            return {line.split(None, 2)[2].rstrip("\n") for line in f if line[:1] not in ("#", "\n")}
    except FileNotFoundError:
        return set()


class Soundpack(unittest.TestCase):
    def web_server(self, name, args=()):
        server = harness.DemoWebServer(harness.artefact_dir(name), "web", args)
        self.addCleanup(server.stop)
        return server

    def test_pack_arrives_a_few_seconds_after_start_and_hostile_names_stay_out(self):
        web = self.web_server("soundpack_arrives_web", ["--extra-manifest-line", HOSTILE])
        with Session("soundpack_arrives", client_env={"QUORVETH_WEB_SERVER": web.address}) as s:
            config = os.path.join(s.home, ".Quorveth")
            pack = os.path.join(config, "soundpack")
            manifest = os.path.join(pack, "update_manifest.lst")
            wait_for(lambda: set(EFFECTS) <= manifest_names(manifest), 60, "the pack's manifest")
            first_request = time.monotonic()
            wait_for(lambda: "Soundpack update success, sleeping six hours." in s.log(), 30, "the success line")
            for name in EFFECTS:
                with open(os.path.join(pack, name), "rb") as f:
                    self.assertEqual(f.read(4), b"OggS", name)
            self.assertEqual(web.requests()[0], "/soundpack/file_manifest_audio.txt.gz")
            # The first cycle waits three seconds after start.
            self.assertGreaterEqual(first_request - s.started, 3.0)
            self.assertIn("Refusing file '../escape.ogg' - unsafe name.", s.log())
            self.assertFalse(os.path.exists(os.path.join(config, "escape.ogg")))
            self.assertNotIn("../escape.ogg", manifest_names(manifest))
            self.assertFalse(any("escape" in r for r in web.requests()))
            self.assertTrue(s.alive())

    def test_a_pack_that_cannot_be_written_is_told_in_the_main_display(self):
        home = tempfile.mkdtemp(prefix="quorveth-e2e-home-")
        try:
            os.makedirs(os.path.join(home, ".Quorveth"))
            with open(os.path.join(home, ".Quorveth", "soundpack"), "w") as f:
                f.write("not a folder")
            with Session("soundpack_unwritable", home=home) as s:
                reader = harness.shared_reader()
                s.wait_screen("told", lambda shot: reader.find(shot, r"^The sound pack cannot be written to '"), 30,
                              "the sound pack's note")
        finally:
            shutil.rmtree(home, ignore_errors=True)

    def test_an_invalid_web_server_port_is_refused_naming_the_variable(self):
        with Session("soundpack_bad_web_server", client_env={"QUORVETH_WEB_SERVER": "127.0.0.1:99999"}) as s:
            reader = harness.shared_reader()
            s.wait_screen("told", lambda shot: reader.find(shot, r"^QUORVETH_WEB_SERVER '127\.0\.0\.1:99999' is not host"),
                          30, "the refusal in the main display")
            # The pack is not fetched from a server the player did not mean.
            time.sleep(4)
            self.assertNotIn("Filesystem updater", s.log())

    def test_window_stays_responsive_while_20_mb_of_pack_download(self):
        # The big pack's files come in 16 KB pieces a little apart, so the download lasts a while.
        web = self.web_server("soundpack_responsive_web",
                              ["--big-pack", "--misbehave", "slow", "--misbehave-path", "bulk/", "--pace", "0.005"])
        with Session("soundpack_responsive", client_env={"QUORVETH_WEB_SERVER": web.address}) as s:
            manifest = os.path.join(s.home, ".Quorveth", "soundpack", "update_manifest.lst")
            with harness.PingLoop(s, interval=0.05) as loop:
                # The game connection's blocking connect is not part of what is measured here.
                wait_for(lambda: "socket connect ok" in s.log(), 30, "the game connection")
                wait_for(lambda: any(r.startswith("/soundpack/bulk/") for r in web.requests()), 60,
                         "the first file of the big pack")
                started = time.monotonic()
                s.type_line("look")
                wait_for(lambda: "look" in s.server.lines(), 30, "'look' at the game server during the download")
                typed = time.monotonic()
                wait_for(lambda: "Soundpack update success" in s.log(), 300, "the end of the 20 MB download")
                done = time.monotonic()
            during = loop.between(started, done)
            bulk = [n for n in manifest_names(manifest) if n.startswith("bulk/")]
            note(f"20 MB pack in {done - started:.1f} s, {len(during)} pings, "
                 f"slowest {max(rt or 99 for rt in during):.3f} s")
            self.assertEqual(len(bulk), 200)
            self.assertLess(typed, done, "the typed line reached the server only after the download")
            self.assertGreaterEqual(len(during), 5)
            self.assertNotIn(None, during, "the event loop stopped answering")
            self.assertLess(max(during), 1.5 * harness.SCALE, "the event loop was blocked")

    def test_quitting_during_a_download_ends_the_program_at_once(self):
        web = self.web_server("soundpack_quit_web",
                              ["--big-pack", "--misbehave", "slow", "--misbehave-path", "bulk/", "--pace", "0.2"])
        # Offline, the close box quits at once rather than asking a game server.
        with Session("soundpack_quit", server=False, server_address=f"127.0.0.1:{harness.closed_port()}",
                     client_env={"QUORVETH_WEB_SERVER": web.address}) as s:
            wait_for(lambda: any(r.startswith("/soundpack/bulk/") for r in web.requests()), 60,
                     "a download in progress")
            asked = time.monotonic()
            s.send_delete_window()
            status = s.wait_exit(15)
            note(f"ended {time.monotonic() - asked:.2f} s after the close request")
            self.assertEqual(status, 0)
            self.assertIn("update in progress, ending at once", s.log())


if __name__ == "__main__":
    unittest.main()
