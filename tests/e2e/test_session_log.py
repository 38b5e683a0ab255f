"""End-to-end test of the session log: File / Log This Session turned on before the log-in writes the
server's lines with their times and the echoed commands, but not the password typed in secret mode
nor what the server diverts to a popup, and what it wrote is still there after the client is killed with SIGKILL."""

import os
import re
import shutil
import signal
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Session, wait_for  # noqa: E402

STAMP = r"\[\d\d:\d\d:\d\d\] "


class SessionLog(unittest.TestCase):
    def key(self, s, k):
        # At a person's pace: each key is handled before the next arrives.
        time.sleep(0.3)
        s.xdotool("key", k)

    def test_log_keeps_lines_and_echoes_but_no_password_and_survives_sigkill(self):
        server = harness.DemoServer(harness.artefact_dir("session_log_server"), "server", login=True)
        home = tempfile.mkdtemp(prefix="quorveth-e2e-home-")
        logs = os.path.join(home, ".Quorveth", "logs")

        def log_files():
            return sorted(os.listdir(logs)) if os.path.isdir(logs) else []

        def log_text():
            files = log_files()
            with open(os.path.join(logs, files[0]), encoding="latin-1") as f:
                return f.read()

        try:
            with Session("session_log", server=False, server_address=server.address, home=home) as s:
                wait_for(lambda: server.hello_lines(), 30, "the hello line")
                # File / Log This Session from the keyboard, before the log-in.
                s.xdotool("mousemove", "--window", s.window, *s.input_point)
                self.key(s, "alt+f")
                s.wait_screen("file menu", lambda shot: min(shot.pixel(60, 70) + shot.pixel(60, 150)) > 200, 20,
                              "the file menu open")
                self.key(s, "o")
                wait_for(log_files, 20, "a session log file")
                self.assertRegex(log_files()[0], r"^offline-\d{4}-\d\d-\d\d-\d{6}\.txt$")

                s.type_line("aldric")
                wait_for(lambda: "aldric" in server.lines(), 20, "the name at the server")
                s.type_line("sesame")
                wait_for(lambda: s.window_name() == "Quorveth - Player Aldric", 30, "the log-in")
                s.type_line("look")
                wait_for(lambda: "look" in server.lines(), 20, "the command at the server")
                # Its answer goes to the inventory popup, not to the main display.
                s.type_line("inventory")
                wait_for(lambda: "inventory" in server.lines(), 20, "the second command at the server")
                # The reply is on its way at once; the log reaches the file within a second.
                time.sleep(1.5)
                os.kill(s.client.pid, signal.SIGKILL)
                s.client.wait(20)

                self.assertEqual(len(log_files()), 1, log_files())
                text = log_text()
                shutil.copy(os.path.join(logs, log_files()[0]), os.path.join(s.folder, "session_log.txt"))
                for line in [r">aldric<", r"Password: ",
                             r"Welcome to the demo world, Aldric\.", r">look<", r"The Lantern Square",
                             r"Exits: north east", r">inventory<"]:
                    self.assertRegex(text, re.compile("^" + STAMP + line, re.M))
                self.assertNotIn("sesame", text)
                self.assertNotIn("You carry", text, "text diverted to a popup was logged")
                self.assertNotIn("\x1b", text)
        finally:
            server.stop()
            shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
