"""End-to-end tests of the demo world as a client meets it over TLS: what one part of it says agrees
with what another shows (the score popup with the vital bars, "time" with the status bar's clock,
a level gained with the score), and each "flash" reaches what it names."""

import os
import re
import select
import socket
import ssl
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

ITEM_RE = re.compile(r";s(\w+);(.*?);e\1;", re.S)
SGR_RE = re.compile(r"\x1b\[[0-9;]*m")


class DemoClient:
    """A bare protocol client: the hello line, then lines out and the stream in."""

    def __init__(self, server):
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
        context.check_hostname = False
        context.verify_mode = ssl.CERT_NONE
        raw = socket.create_connection(("127.0.0.1", server.port), timeout=30)
        self.tls = context.wrap_socket(raw)
        self.tls.setblocking(False)
        self.received = ""
        self.send("_qvClientDFLT0000000000000000000000000000 1.096-g64-rc5")

    def send(self, line):
        self.tls.setblocking(True)
        self.tls.sendall((line + "\n").encode("latin-1"))
        self.tls.setblocking(False)

    def read_until(self, predicate, what, timeout=20):
        """Reads until predicate(stream since start) holds; returns its value."""
        deadline = time.monotonic() + timeout * harness.SCALE
        while True:
            value = predicate(self.received)
            if value:
                return value
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"timed out waiting for {what}; received {self.received[-500:]!r}")
            select.select([self.tls], [], [], min(left, 0.2))
            try:
                data = self.tls.recv(65536)
            except (ssl.SSLWantReadError, BlockingIOError):
                continue
            if not data:
                raise AssertionError(f"the server closed while waiting for {what}")
            self.received += data.decode("latin-1")

    def after(self, mark):
        """What arrived after the first occurrence of mark."""
        return self.received[self.received.index(mark) + len(mark):]

    def items(self, name, text=None):
        return [m.group(2) for m in ITEM_RE.finditer(self.received if text is None else text) if m.group(1) == name]

    def log_in(self, name="aldric"):
        self.read_until(lambda t: "By what name" in t, "the name prompt")
        self.send(name)
        self.read_until(lambda t: "Password:" in t, "the password prompt")
        self.send("sesame")
        self.read_until(lambda t: self.items("skystate") and self.items("hp"), "the panels' first items")

    def close(self):
        self.tls.close()


def plain(text):
    return SGR_RE.sub("", text)


class DemoWorld(unittest.TestCase):
    def setUp(self):
        # The clock stands still at 4:40 pm, and nothing changes between commands.
        self.server = harness.DemoServer(harness.artefact_dir(self.id().rsplit(".", 1)[-1]), "server",
                                         args=["--clock-start", "1000"], login=True)
        self.client = DemoClient(self.server)
        self.client.log_in()

    def tearDown(self):
        self.client.close()
        self.server.stop()

    def score(self, mark):
        """The score popup's text, asked for after mark."""
        c = self.client
        c.send("score")
        body = c.read_until(lambda t: mark in t and re.search(r";sdivert;score;edivert;(.*?);tundivert;", c.after(mark),
                                                               re.S), "the score popup")
        return plain(body.group(1))

    def test_the_score_shows_what_the_bars_show(self):
        c = self.client
        hp, hp_max, mana, mana_max, move, move_max = c.items("hp")[-1].split()
        text = self.score("")
        self.assertIn(f"Hit points {hp}/{hp_max}, mana {mana}/{mana_max}, moves {move}/{move_max}.", text)
        # The experience bar shows a tenth of the largest "xpp" value as its percentage.
        percent = max(int(v) for v in c.items("xpp")[-1].split()) // 10
        self.assertIn(f"{percent}% of the way to the next level", text)

    def test_a_level_gained_is_the_level_the_score_shows(self):
        c = self.client
        for n in (1, 2):
            c.send("spar")
            c.read_until(lambda t: t.count("The dummy's arm swings round") >= n, f"sparring round {n}")
        level = int(c.read_until(lambda t: re.search(r"You are now level (\d+)\.", t), "the new level").group(1))
        c.send("say between")
        c.read_until(lambda t: "You say 'between'" in t, "the line between")
        self.assertIn(f"Level {level} wanderer", self.score("You say 'between'"))
        # The new level's hit points reach the bars too.
        self.assertEqual(c.items("hp", c.after("You are now level"))[0].split()[1], "270")

    def test_time_is_the_clock_of_the_status_bar(self):
        c = self.client
        clock = c.items("skystate")[-1].split(" ", 3)[3]
        self.assertEqual(clock, "4:40 pm")
        c.send("time")
        answer = c.read_until(lambda t: re.search(r"It is (.*?) in the demo world\.", plain(t)), "the time")
        self.assertEqual(answer.group(1), clock)

    def test_flash_reaches_a_panel_or_the_screen(self):
        c = self.client
        cases = [("flash automap", ";sconfig;automap flash;econfig;"),
                 ("flash", ";sconfig;main_window flash;econfig;"),
                 ("flash 000000 FF0000 10 000000 10", ";sevent;colorflash 000000 FF0000 10 000000 10;eevent;"),
                 ("flash c0c0c0 000000 5", ";sevent;colorflash c0c0c0 000000 5;eevent;")]
        for command, expected in cases:
            with self.subTest(command):
                mark = f"You say '{command}'"
                c.send("say " + command)
                c.read_until(lambda t: mark in t, "the mark")
                c.send(command)
                c.read_until(lambda t: expected in c.after(mark), expected)


if __name__ == "__main__":
    unittest.main()
