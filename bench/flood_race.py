#!/usr/bin/python3
"""The same 20 MB of coloured game text sent to TinyFugue (plain TCP, under tmux 80 x 24) and to the
client (TLS, under Xvfb), in turn for a few rounds, with the CPU each spends (the figures are the
medians), the client twice a round: the second time with File / Log This Session on; the client's
memory over two floods with a Scrollback Lines limit of 100 000 and without one; then the client's
idle CPU and memory beside a bare wxWidgets program with a 20 ms timer.
Prints "figure: <name> <value>".

    /usr/bin/python3 bench/flood_race.py [--binary PATH] [--bare PATH] [--mb 20] [--rounds 3]
                                         [--idle-seconds 20] [--perf FILE] [--limited-mb 20]
                                         [--accessibility off|bus|listener|orca] [--client-only]

--accessibility runs the client's sessions beside the AT-SPI bus: with nothing listening (bus), with
a client of it listening to the text events (listener), or with Orca speaking into a recording
speech service (orca, with a window manager); the Scrollback Lines floods run without it.
"""

import argparse
import os
import random
import shutil
import signal
import socket
import ssl
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import harness  # noqa: E402

PROBE = os.path.join(ROOT, "tests", "e2e", "atspi_probe.py")
# Set by --accessibility.
ACCESSIBILITY = "off"


def session(name, **kwargs):
    """A harness session with the bus and the reader that --accessibility asks for."""
    if ACCESSIBILITY != "off":
        kwargs.update(accessibility=True, window_manager=ACCESSIBILITY == "orca")
    return harness.Session(name, **kwargs)


class Reader:
    """What listens on the session's AT-SPI bus while the with-block runs: nothing, a pyatspi
    listener of text events, or Orca speaking into a recording speech service."""

    def __init__(self, s):
        self.s = s
        self.procs = []
        self.speech = None

    def __enter__(self):
        if ACCESSIBILITY not in ("listener", "orca"):
            return self
        env = dict(os.environ, DISPLAY=self.s.xvfb.display, **self.s.accessibility.env)
        if ACCESSIBILITY == "listener":
            p = subprocess.Popen(["/usr/bin/python3", PROBE, "listen", "900"], env=env, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.PIPE, start_new_session=True)
            self.procs.append(p)
            harness._read_line(p.stderr, 60, "the listener")
        else:
            self.speech = harness.RecordingSpeech(self.s.folder)
            log = open(os.path.join(self.s.folder, "orca.txt"), "wb")
            self.procs.append(subprocess.Popen(["orca"], env=dict(env, HOME=self.s.home,
                                                                  SPEECHD_ADDRESS=self.speech.address),
                                               stdout=log, stderr=subprocess.STDOUT, start_new_session=True))
            log.close()
            harness.wait_for(lambda: "Screen reader on." in self.speech.spoken(), 60, "Orca's greeting")
        return self

    def __exit__(self, *exc):
        for p in self.procs:
            harness._stop(p)
        if self.speech:
            print(f"speech: {len(self.speech.spoken())} texts spoken", flush=True)
            self.speech.stop()
        return False

TICKS = os.sysconf("SC_CLK_TCK")
WORDS = ["the", "troll", "swings", "at", "you", "and", "misses", "a", "cold", "wind", "blows", "from",
         "north", "gold", "coins", "lie", "here", "an", "orc", "shouts", "loudly"]


def figure(name, value):
    print(f"figure: {name} {value}", flush=True)


def flood_text(megabytes):
    """Deterministic lines of 40-320 characters, one SGR parameter per sequence; every tenth line is
    long enough to wrap in either window. The last line says how many came before it."""
    rng = random.Random(20)
    target = int(megabytes * 1024 * 1024)
    out, size, n = [], 0, 0
    while size < target:
        n += 1
        want = rng.randint(200, 320) if n % 10 == 0 else rng.randint(40, 150)
        words = [f"{n:07d}"]
        length = 7
        while length < want:
            w = rng.choice(WORDS)
            words.append(w)
            length += len(w) + 1
        colour = f"\x1b[{rng.choice([0, 1])}m\x1b[{rng.choice(range(31, 38))}m"
        line = (colour + " ".join(words)[:want] + "\x1b[0m\r\n").encode()
        out.append(line)
        size += len(line)
    out.append(f"\x1b[1m\x1b[33mFlood done: {n} lines.\x1b[0m\r\n".encode())
    return b"".join(out), n


def cpu_of(pid):
    """CPU seconds of every live thread of pid, to the nanosecond where the kernel keeps scheduler
    statistics (the clock-tick counts of /proc/PID/stat are 10 ms coarse: a tenth of a flood)."""
    try:
        total = 0
        for tid in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                total += int(f.read().split()[0])
        return total / 1e9
    except (OSError, ValueError, IndexError):
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / TICKS


def user_system_s(pid):
    """User and system CPU seconds of pid, to the clock tick (a flood's split also takes in the quiet
    seconds after it): it shows where a slow round went. On these machines that is the kernel
    zeroing fresh pages, which costs up to ten times more in one round than in the next."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) / TICKS, int(fields[12]) / TICKS


def rss_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


class OneShotServer:
    """Accepts one connection, sends the flood at once, then keeps the connection open. first_byte is
    set just before the first byte goes out."""

    def __init__(self, data, context=None):
        self.data, self.context = data, context
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(1)
        self.port = self.listener.getsockname()[1]
        self.first_byte = threading.Event()
        self.sent = threading.Event()
        self.before_send = None
        self.conn = None
        threading.Thread(target=self._run, daemon=True).start()

    def _run(self):
        raw, _ = self.listener.accept()
        self.conn = self.context.wrap_socket(raw, server_side=True) if self.context else raw
        time.sleep(1)  # let the peer settle: its start-up is not part of the race
        if self.before_send:
            self.before_send()
        self.first_byte.set()
        self.conn.sendall(self.data)
        self.sent.set()

    def close(self):
        for s in (self.conn, self.listener):
            try:
                s and s.close()
            except OSError:
                pass


def until_flat(pid, seconds=2.0, limit=600, idle_share=0.025):
    """CPU seconds of pid up to the start of the first window of the given seconds in which it spent
    no more than idle_share of a core: an idle client, and the pings it answers, never stand still."""
    samples = [(time.monotonic(), cpu_of(pid))]
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        time.sleep(0.1)
        now = (time.monotonic(), cpu_of(pid))
        samples.append(now)
        window = [p for p in samples if now[0] - p[0] <= seconds]
        if now[0] - samples[0][0] >= seconds and now[1] - window[0][1] <= idle_share * seconds:
            return window[0][1]
    return samples[-1][1]


def race_tf(data):
    server = OneShotServer(data)
    name = f"flood{os.getpid()}"
    subprocess.run(["tmux", "new-session", "-d", "-s", name, "-x", "80", "-y", "24",
                    f"exec /usr/games/tf -f 127.0.0.1 {server.port}"], check=True)
    try:
        pid = int(subprocess.run(["tmux", "list-panes", "-t", name, "-F", "#{pane_pid}"], check=True,
                                 stdout=subprocess.PIPE, text=True).stdout.split()[0])
        start = {}
        server.before_send = lambda: start.setdefault("cpu", cpu_of(pid))
        if not server.sent.wait(300):
            raise RuntimeError("TinyFugue did not take the flood")
        end = until_flat(pid)
        return end - start["cpu"]
    finally:
        subprocess.run(["tmux", "kill-session", "-t", name], stderr=subprocess.DEVNULL)
        server.close()


def turn_on_session_log(s):
    """File / Log This Session from the keyboard; the folder that then holds the log."""
    logs = os.path.join(s.home, ".Quorveth", "logs")
    s.xdotool("mousemove", "--window", s.window, *s.input_point)
    time.sleep(0.3)
    s.xdotool("key", "alt+f")
    s.wait_screen("file_menu", lambda shot: min(shot.pixel(60, 70) + shot.pixel(60, 150)) > 200, 20,
                  "the file menu open")
    time.sleep(0.3)
    s.xdotool("key", "o")
    harness.wait_for(lambda: os.path.isdir(logs) and os.listdir(logs), 20, "the session log file")
    return logs


def logged_lines(logs, lines):
    """Whether the session log holds the flood's last line, which counts the lines before it."""
    for name in os.listdir(logs):
        with open(os.path.join(logs, name), "rb") as f:
            f.seek(max(0, os.path.getsize(f.name) - 4096))
            if f"Flood done: {lines} lines.".encode() in f.read():
                return True
    return False


def race_client(data, lines, certs, perf_file=None, logging=False):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(certs, "cert.pem"), os.path.join(certs, "key.pem"))
    server = OneShotServer(data, context)
    reader = harness.shared_reader()
    with session("flood_race", server=False, server_address=f"127.0.0.1:{server.port}") as s, Reader(s):
        start = {}
        perf = []
        logs = []

        def before_send():
            if logging:
                logs.append(turn_on_session_log(s))
                # The menu's closing and the window's repaint after it are not the log's work.
                until_flat(s.client.pid)
            if perf_file:
                perf.append(subprocess.Popen(["perf", "record", "-F", "4999", "-g", "-o", perf_file, "-p",
                                              str(s.client.pid)], stdout=subprocess.DEVNULL,
                                             stderr=subprocess.DEVNULL))
                time.sleep(0.5)
            start.update(cpu=cpu_of(s.client.pid), split=user_system_s(s.client.pid), rss=s.rss_kb(),
                         t=time.monotonic())

        server.before_send = before_send
        with harness.PingLoop(s) as loop:
            if not server.sent.wait(300):
                raise RuntimeError("the client did not take the flood")
            end = until_flat(s.client.pid)
            split = [b - a for a, b in zip(start["split"], user_system_s(s.client.pid))]
            for p in perf:
                p.send_signal(signal.SIGINT)
                p.wait(60)
            # The quiet seconds are not part of the work.
            wall = time.monotonic() - start["t"] - 2
        pings = [rt for _, rt in loop.pings]
        shot, (k, m) = s.wait_screen("flood_done", lambda sc: reader.find(sc, r"^Flood done: (\d+) lines\.$"), 60)
        below = reader.read(shot)[len(reader.read(shot)) - k:] if k else []
        shown = int(m.group(1)) == lines and not any(line.strip() for line in below)
        if logging:
            shown = shown and logged_lines(logs[0], lines)
        grown = s.rss_kb() - start["rss"]
        server.close()
        return end - start["cpu"], wall, pings, shown, grown, split


class TwoHalvesServer(OneShotServer):
    """Sends the same text twice: the second time once `go` is set."""

    def __init__(self, data, context):
        self.go = threading.Event()
        self.first_sent = threading.Event()
        super().__init__(data, context)

    def _run(self):
        raw, _ = self.listener.accept()
        self.conn = self.context.wrap_socket(raw, server_side=True)
        time.sleep(1)
        if self.before_send:
            self.before_send()
        self.conn.sendall(self.data)
        self.first_sent.set()
        self.go.wait(600)
        self.conn.sendall(self.data)
        self.sent.set()


def race_limited(data, certs, limit):
    """The client with Scrollback Lines at `limit` (0: none) taking the flood twice: its resident
    memory grows over the first flood; with a limit reached in it, not over the second."""
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(certs, "cert.pem"), os.path.join(certs, "key.pem"))
    server = TwoHalvesServer(data, context)
    home = harness.home_with_character("Aldric", {"scrollback_lines": limit})
    try:
        with harness.Session(f"flood_race_limit_{limit}", server=False, server_address=f"127.0.0.1:{server.port}",
                             home=home) as s:
            start = {}
            server.before_send = lambda: start.setdefault("rss", s.rss_kb())
            if not server.first_sent.wait(300):
                raise RuntimeError("the client did not take the first flood")
            until_flat(s.client.pid)
            middle = s.rss_kb()
            server.go.set()
            if not server.sent.wait(300):
                raise RuntimeError("the client did not take the second flood")
            until_flat(s.client.pid)
            end = s.rss_kb()
            server.close()
            return middle - start["rss"], end - middle
    finally:
        shutil.rmtree(home, ignore_errors=True)


def idle_and_memory(bare, seconds):
    """The client logged in to a quiet demo world (no chatter, no clock or health ticks) with every
    panel shown, idle, beside the bare program in the same seconds."""
    folder = os.path.join(harness.ARTEFACTS, "flood_race_world")
    os.makedirs(folder, exist_ok=True)
    world = harness.DemoServer(folder, login=True, lively=True, args=["--chatter", "0", "--no-status-ticks"])
    # The tabbed channel window is off by default: the character's settings turn it on.
    home = harness.home_with_character("Aldric", {"channel_window_enable": 1})
    try:
        return idle_in(world, bare, seconds, home)
    finally:
        world.stop()
        shutil.rmtree(home, ignore_errors=True)


def idle_in(world, bare, seconds, home):
    with session("flood_race_idle", server=False, server_address=world.address, home=home) as s:
        s.log_in(world)
        reader = Reader(s).__enter__()
        # The channel window comes with the first channel line, the popup with Control-1.
        s.type_line("gossip hello")
        time.sleep(1)
        s.xdotool("key", "ctrl+1")
        harness.wait_for(lambda: any(l.startswith("qvclwindow open") for l in world.lines()), 20,
                         "the popup's opening")
        time.sleep(1)
        s.screenshot("idle")
        # The client turns off GTK's GL probe for itself; the baseline gets the same, else on this
        # fresh display it would pay the probe (tens of megabytes) that neither needs.
        env = dict(os.environ, DISPLAY=f":{s.xvfb.number}", GDK_GL="disable")
        with subprocess.Popen([bare], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) as b:
            try:
                time.sleep(3)
                client_rss, bare_rss = s.rss_kb(), rss_kb(b.pid)
                c0, b0, t0 = cpu_of(s.client.pid), cpu_of(b.pid), time.monotonic()
                time.sleep(seconds)
                c1, b1, t1 = cpu_of(s.client.pid), cpu_of(b.pid), time.monotonic()
            finally:
                b.terminate()
                reader.__exit__(None, None, None)
    return (c1 - c0) / (t1 - t0), (b1 - b0) / (t1 - t0), client_rss, bare_rss


def race_floods(opts, data, lines, certs):
    """The flood rounds (TinyFugue, the client, the client logging) and their figures, then the
    floods under a scrollback limit."""
    rounds, logging = [], []
    for n in range(opts.rounds):
        # TinyFugue and the client in turn, so that both meet the machine's same moods.
        tf = 1.0 if opts.client_only else race_tf(data)
        perf = opts.perf and n == 0 and os.path.abspath(opts.perf)
        rounds.append((tf,) + race_client(data, lines, certs, perf))
        # The session log is turned on through the File menu, found by its pixels without a
        # window manager: the Orca runs, which need one, take no logging rounds.
        if ACCESSIBILITY != "orca":
            logging.append(race_client(data, lines, certs, logging=True))
        tf, client, wall = rounds[-1][:3]
        user, system = rounds[-1][6]
        logged = f", client logging {logging[-1][0]:.3f} s" if logging else ""
        print(f"round {n + 1}: TinyFugue {tf:.3f} s, client {client:.3f} s ({client / tf:.3f}; user {user:.2f} s, "
              f"system {system:.2f} s), client wall {wall:.2f} s{logged}", flush=True)
    median = statistics.median
    tf, client = median(r[0] for r in rounds), median(r[1] for r in rounds)
    if not opts.client_only:
        figure("flood_cpu_s_tf", f"{tf:.3f}")
    figure("flood_cpu_s_client", f"{client:.3f}")
    if logging:
        figure("flood_cpu_s_client_logging", f"{median(r[0] for r in logging):.3f}")
        figure("flood_cpu_logging_ratio", f"{median(r[0] / c[1] for r, c in zip(logging, rounds)):.3f}")
        figure("flood_log_holds_last_line", 1 if all(r[3] for r in logging) else 0)
    if not opts.client_only:
        figure("flood_cpu_ratio", f"{median(r[1] / r[0] for r in rounds):.3f}")
    figure("flood_wall_s_client", f"{median(r[2] for r in rounds):.2f}")
    pings = [rt for r in rounds for rt in r[3]]
    answered = [rt for rt in pings if rt is not None]
    figure("flood_ping_max_s", f"{max(answered):.3f}" if answered and len(answered) == len(pings) else "unanswered")
    figure("flood_last_line_shown", 1 if all(r[4] for r in rounds) else 0)
    # Resident growth over the flood per byte sent: an upper bound of the scrollback's heap (the
    # text path bench measures the heap itself), pages not yet returned included.
    figure("flood_rss_growth_bytes_per_byte", f"{median(r[5] for r in rounds) * 1024 / len(data):.2f}")

    if opts.limited_mb > 0:
        # 20 MB is about 200 000 lines: the limit is reached in the first flood.
        data, lines = flood_text(opts.limited_mb)
        for limit in (100000, 0):
            first, second = race_limited(data, certs, limit)
            name = f"limit_{limit}" if limit else "no_limit"
            figure(f"flood_{name}_rss_growth_first_mb", f"{first / 1024:.1f}")
            figure(f"flood_{name}_rss_growth_second_mb", f"{second / 1024:.1f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", default=os.path.join(ROOT, "build-release", "quorveth"))
    parser.add_argument("--bare", default=os.path.join(ROOT, "build-release", "bench", "bare_timer"))
    parser.add_argument("--mb", type=float, default=20)
    parser.add_argument("--idle-seconds", type=float, default=20)
    parser.add_argument("--rounds", type=int, default=3, help="floods for each peer; the figures are medians")
    parser.add_argument("--perf", metavar="FILE", help="record the client's first flood with perf into FILE")
    parser.add_argument("--limited-mb", type=float, default=20,
                        help="the flood sent twice to a client with a Scrollback Lines limit of 100 000 (0: skip)")
    parser.add_argument("--accessibility", choices=["off", "bus", "listener", "orca"], default="off")
    parser.add_argument("--client-only", action="store_true", help="the client's rounds only: no TinyFugue figures")
    opts = parser.parse_args()
    global ACCESSIBILITY
    ACCESSIBILITY = opts.accessibility
    harness.BINARY = os.path.abspath(opts.binary)
    opts.bare = os.path.abspath(opts.bare)
    os.environ.setdefault("QUORVETH_E2E_ARTEFACTS", "/tmp/quorveth-flood-race")
    harness.ARTEFACTS = os.environ["QUORVETH_E2E_ARTEFACTS"]
    with open("/proc/loadavg") as f:
        print(f"load average: {' '.join(f.read().split()[:3])}", flush=True)

    data, lines = flood_text(opts.mb)
    # One self-signed certificate serves every TLS server of the races.
    certs = tempfile.mkdtemp(prefix="flood-race-certs-")
    try:
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "30",
                        "-subj", "/CN=localhost", "-keyout", os.path.join(certs, "key.pem"),
                        "-out", os.path.join(certs, "cert.pem")], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        race_floods(opts, data, lines, certs)
    finally:
        shutil.rmtree(certs, ignore_errors=True)

    client_idle, bare_idle, client_rss, bare_rss = idle_and_memory(opts.bare, opts.idle_seconds)
    figure("idle_cpu_percent_client", f"{100 * client_idle:.2f}")
    figure("idle_cpu_percent_bare", f"{100 * bare_idle:.2f}")
    figure("idle_cpu_ratio", f"{client_idle / bare_idle:.2f}" if bare_idle > 0 else "nan")
    figure("start_rss_client_mb", f"{client_rss / 1024:.1f}")
    figure("start_rss_bare_mb", f"{bare_rss / 1024:.1f}")
    figure("start_rss_over_bare_mb", f"{(client_rss - bare_rss) / 1024:.1f}")


if __name__ == "__main__":
    main()
