"""The command line of the real program: --help and --version answer and exit before any window or
file exists (no display is needed for them), and launcher arguments still reach the start-up."""

import os
import subprocess
import tempfile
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


if __name__ == "__main__":
    unittest.main()
