"""The command line and start-up of the real program: --help and --version answer and exit before
any window or file exists (no display is needed for them), launcher arguments still reach the
start-up, and a player is told where the settings go when the usual folder cannot hold them."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

import harness


def run_without_display(args):
    """Runs the client with no display and an empty HOME and working directory; returns the
    result and the files that appeared in either."""
    with tempfile.TemporaryDirectory(prefix="quorveth-cli-home-") as home, \
            tempfile.TemporaryDirectory(prefix="quorveth-cli-cwd-") as cwd:
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env.update(HOME=home, ASAN_OPTIONS="detect_leaks=0")
        r = subprocess.run([harness.BINARY] + args, cwd=cwd, env=env, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=60 * harness.SCALE)
        made = sorted(os.listdir(home) + os.listdir(cwd))
    return r, made


class EarlyOptions(unittest.TestCase):
    def test_help_and_version_print_and_exit_without_display_or_files(self):
        cases = [
            (["--help"], "Usage: quorveth [OPTION]...\n"),
            (["--version"], "quorveth 1.096-g64-rc5\n"),
            (["-l", "3.1", "--vers"], "quorveth 1.096-g64-rc5\n"),
        ]
        for args, start in cases:
            with self.subTest(args=args):
                r, made = run_without_display(args)
                out = r.stdout.decode()
                self.assertEqual(r.returncode, 0, r.stderr.decode())
                self.assertTrue(out.startswith(start), out)
                self.assertEqual(r.stderr, b"")
                self.assertEqual(made, [])
        r, _ = run_without_display(["--help"])
        self.assertIn("QUORVETH_WEB_SERVER", r.stdout.decode())

    def test_an_option_that_is_a_launcher_version_is_not_answered(self):
        # Without a display the toolkit refuses to start: the argument went on to the start-up.
        r, _ = run_without_display(["-l", "--version"])
        self.assertNotEqual(r.returncode, 0)
        self.assertNotIn(b"quorveth 1.096", r.stdout)

    def test_launcher_arguments_reach_the_start_up(self):
        with harness.Session("command_line_launcher", client_args=["-l", "--help", "--launcher-own", "x"]) as s:
            needed = ["DEBUG - Command line launcher version: --help",
                      "DEBUG - Unknown command line arg:      --launcher-own",
                      "DEBUG - Unknown command line arg:      x"]
            harness.wait_for(lambda: all(n in s.log() for n in needed), 60, "the arguments in the debug log")
            self.assertTrue(s.alive())



class SettingsFolder(unittest.TestCase):
    def test_a_fallback_folder_is_named_in_the_main_display(self):
        cwd = tempfile.mkdtemp(prefix="quorveth-e2e-cwd-")
        try:
            # A HOME below which nothing can be made: the settings go to .Quorveth where it started.
            with harness.Session("settings_fallback", home=cwd, client_env={"HOME": "/dev/null"}) as s:
                reader = harness.shared_reader()
                s.wait_screen("fallback", lambda shot: reader.find(shot, r"^Your settings and logs are kept in '"
                                                                   + cwd + r"/\.Quorveth' this time"), 60,
                              "the note about the settings folder")
                self.assertTrue(os.path.isdir(os.path.join(cwd, ".Quorveth")))
        finally:
            shutil.rmtree(cwd, ignore_errors=True)

    def test_no_folder_at_all_is_told_in_a_message_box(self):
        if os.geteuid() != 0 or not shutil.which("unshare"):
            self.skipTest("needs root and unshare for a private mount of /tmp/Quorveth")
        xvfb = harness.Xvfb(os.path.join(harness.artefact_dir("settings_none"), "xvfb.txt"))
        try:
            env = dict(os.environ, DISPLAY=xvfb.display, HOME="/dev/null", NO_AT_BRIDGE="1", GDK_BACKEND="x11",
                       ASAN_OPTIONS="detect_leaks=0")
            # Every candidate fails: below HOME, in the working folder (/proc) and a read-only /tmp/Quorveth.
            script = ("mkdir -p /tmp/Quorveth && mount -t tmpfs -o ro,size=4k none /tmp/Quorveth && cd /proc && "
                      'exec "$0"')
            folder = harness.artefact_dir("settings_none")
            out = open(os.path.join(folder, "client_output.txt"), "wb")
            self.addCleanup(out.close)
            client = subprocess.Popen(["unshare", "-m", "sh", "-c", script, harness.BINARY], env=env,
                                      stdout=out, stderr=subprocess.STDOUT, start_new_session=True)
            try:
                def box():
                    r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Quorveth cannot start$"],
                                       env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=20)
                    return r.stdout.split()[0].decode() if r.returncode == 0 and r.stdout else None
                window = harness.wait_for(box, 60, "the message box")
                self.assertIsNone(client.poll(), "the program waits for the player to read it")
                subprocess.run(["import", "-window", "root", os.path.join(folder, "message_box.png")], env=env,
                               timeout=30)
                subprocess.run(["xdotool", "mousemove", "--window", window, "20", "20"], env=env, timeout=20)
                time.sleep(0.3)
                subprocess.run(["xdotool", "key", "Return"], env=env, timeout=20)
                self.assertEqual(client.wait(30 * harness.SCALE), 1)
            finally:
                if client.poll() is None:
                    client.kill()
                client.wait()
        finally:
            xvfb.stop()


if __name__ == "__main__":
    unittest.main()
