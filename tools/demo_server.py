#!/usr/bin/env python3
"""The demo world: a small game server that speaks the Quorveth protocol over TLS on 127.0.0.1.

It is the newcomer's first run and the peer of the end-to-end tests, written independently of the
client. Every line a client sends can be kept in a transcript; scripted behaviours (closing,
resetting, bursts, items split across reads) are chosen with flags or typed as commands.

A client logs in with a name and a password (any but "wrong" will do); the password prompt turns
the client's echo off with telnet's DONT ECHO and back on with DO ECHO, and a successful log-in
sends the "login" tag. The world's commands also work before the log-in; --no-login skips it.
"""

import argparse
import fcntl
import os
import random
import socket
import ssl
import struct
import subprocess
import sys
import threading
import time

import demo_world_map
import demo_world_panels
import demo_world_status

ESC = "\x1b["


def sgr(*params):
    """One SGR parameter per sequence, as the game server sends them."""
    return "".join(f"{ESC}{p}m" for p in params)


RESET = sgr(0)
BRIGHT_YELLOW = sgr(1, 33)
BRIGHT_CYAN = sgr(1, 36)
GREEN = sgr(0, 32)
RED = sgr(0, 31)
WHITE = sgr(0, 37)


def item(name, data):
    """A tagged item; the payload may not hold a semicolon."""
    return f";s{name};{data};e{name};"


def empty_item(name):
    return f";t{name};"


IAC_DONT_ECHO = b"\xff\xfe\x01"
IAC_DO_ECHO = b"\xff\xfd\x01"
DEMO_VERSION = "Quorveth demo world 0.2"


def escape_text(text):
    """Literal semicolons in text travel doubled."""
    return text.replace(";", ";;")


def cache_dir():
    base = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
    return os.path.join(base, "quorveth-demo")


def ensure_certificate(directory):
    cert = os.path.join(directory, "cert.pem")
    key = os.path.join(directory, "key.pem")
    os.makedirs(directory, exist_ok=True)
    # Servers started together (the tests run in parallel) make the pair once: a second maker
    # would overwrite the key under the first one's certificate.
    with open(os.path.join(directory, "making.lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not (os.path.exists(cert) and os.path.exists(key)):
            subprocess.run(
                ["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "3650",
                 "-subj", "/CN=localhost", "-keyout", key + ".new", "-out", cert + ".new"],
                check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            os.replace(key + ".new", key)
            os.replace(cert + ".new", cert)
    return cert, key


def welcome_banner():
    lines = [
        "",
        f"{BRIGHT_CYAN}   ___                       _   _     {RESET}",
        f"{BRIGHT_CYAN}  / _ \\ _  _ ___ _ ___ _____| |_| |_   {RESET}",
        f"{BRIGHT_CYAN} | (_) | || / _ \\ '_\\ V / -_)  _| ' \\  {RESET}",
        f"{BRIGHT_CYAN}  \\__\\_\\\\_,_\\___/_|  \\_/\\___|\\__|_||_| {RESET}",
        "",
        f"{WHITE}Welcome to the {BRIGHT_YELLOW}Quorveth{WHITE} demo world.{RESET}",
        # As other servers write it: an erase and parameter lists (";" travels doubled).
        escape_text(f"{ESC}K{ESC}0;32mType {ESC}1;33mhelp{GREEN} for the commands this little world knows.{RESET}"),
        "",
    ]
    return "\r\n".join(lines) + "\r\n"


class Connection:
    def __init__(self, server, tls, number):
        self.server = server
        self.tls = tls
        self.number = number
        self.lock = threading.Lock()
        self.open = True
        self.hung = False  # "hang": neither reads nor writes any more
        # "name", then "password", then "playing"; without a log-in straight to "playing".
        self.stage = "playing" if server.options.no_login else "name"
        self.creating = False  # "new" at the name prompt starts a new character
        self.name = ""
        self.spars = 0  # rounds with the training dummy; every second one gains a level

    # Output -----------------------------------------------------------------------------------
    def send(self, text):
        data = text.encode("latin-1", "replace") if isinstance(text, str) else text
        with self.lock:
            if not self.open or self.hung:
                return
            try:
                self.tls.sendall(data)
            except OSError:
                self.open = False

    def line(self, text=""):
        """A line of world text; its semicolons are escaped. Items go through send()."""
        self.send(escape_text(text) + "\r\n")

    def close(self):
        with self.lock:
            if not self.open:
                return
            self.open = False
            try:
                plain = self.tls.unwrap()
                plain.close()
            except (OSError, ValueError):
                pass
            self.tls.close()

    def reset(self):
        """Ends the connection with a TCP reset instead of an orderly close."""
        with self.lock:
            self.open = False
            try:
                self.tls.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            except OSError:
                pass
            self.tls.close()

    # Scripted behaviours ----------------------------------------------------------------------
    def burst(self, megabytes):
        """Sends roughly the given megabytes of coloured text with items interleaved."""
        rng = random.Random(megabytes)
        target = int(megabytes * 1024 * 1024)
        sent = 0
        colours = [31, 32, 33, 34, 35, 36, 37]
        words = ["the", "troll", "swings", "at", "you", "and", "misses", "a", "cold", "wind",
                 "blows", "from", "north", "gold", "coins", "lie", "here", "tab\there"]
        n = 0
        chunk = []
        while sent < target:
            n += 1
            text = " ".join(rng.choice(words) for _ in range(rng.randint(5, 45)))
            line = f"{sgr(rng.choice([0, 1]), rng.choice(colours))}{n:07d} {text}{RESET}\r\n"
            if n % 50 == 0:
                line += item("burstcount", str(n))
            chunk.append(line)
            sent += len(line)
            if len(chunk) >= 200:
                self.send("".join(chunk))
                chunk = []
        chunk.append(f"{BRIGHT_YELLOW}Burst done: {n} lines.{RESET}\r\n")
        self.send("".join(chunk))

    def chronicle(self, count, word):
        """Sends count numbered lines; the first one holds the word, split over two colours."""
        chunk = []
        for n in range(1, count + 1):
            if n == 1 and word:
                half = max(1, len(word) // 2)
                line = (f"{WHITE}The {GREEN}{word[:half]}{BRIGHT_YELLOW}{word[half:]}{WHITE} of chronicle "
                        f"{count} gleams.{RESET}\r\n")
            else:
                line = f"{WHITE}Chronicle {count} line {n:07d}: the caravan rolls on.{RESET}\r\n"
            chunk.append(line)
            if len(chunk) >= 500:
                self.send("".join(chunk))
                chunk = []
        chunk.append(f"{BRIGHT_YELLOW}Chronicle {count} done.{RESET}\r\n")
        self.send("".join(chunk))

    def split_item(self):
        """Sends one tagged item in pieces, with pauses so that they arrive in separate reads."""
        whole = "Before the item. " + item("demo", "split payload") + "After the item.\r\n"
        for i in range(0, len(whole), 5):
            self.send(whole[i:i + 5])
            time.sleep(0.05)

    # The world --------------------------------------------------------------------------------
    def welcome(self):
        self.send(welcome_banner())
        if self.stage == "name":
            self.ask_name()

    # Log-in -----------------------------------------------------------------------------------
    def ask_name(self):
        self.send(f"{BRIGHT_YELLOW}By what name are you known? {RESET}")

    def take_name(self, text):
        word = text.split()[0] if text.split() else ""
        if word.lower() == "new" and not self.creating:
            # A new character: the client guards quitting until the creation is done.
            self.creating = True
            self.send(item("event", "newcreate"))
            self.line()
            self.line(f"{WHITE}A new adventurer! Until the password is set, leaving loses the character.{RESET}")
            self.ask_name()
            return
        if not (2 <= len(word) <= 20 and word.isalpha() and word.isascii()):
            self.line()
            self.line(f"{WHITE}A name here is 2 to 20 letters.{RESET}")
            self.ask_name()
            return
        self.name = word.capitalize()
        self.stage = "password"
        # The client hides what is typed next.
        self.send(IAC_DONT_ECHO)
        self.send(f"{WHITE}Password: {RESET}")

    def take_password(self, text):
        self.send(IAC_DO_ECHO)
        if text.strip() == "wrong":
            # The one refused password, so tests can stay at the prompt.
            self.line()
            self.line(f"{WHITE}Wrong password.{RESET}")
            self.send(IAC_DONT_ECHO)
            self.send(f"{WHITE}Password: {RESET}")
            return
        self.stage = "playing"
        self.line()
        self.line(f"{WHITE}Welcome to the demo world, {BRIGHT_YELLOW}{self.name}{WHITE}.{RESET}")
        self.send(item("login", self.name))
        demo_world_map.after_login(self)
        demo_world_panels.after_login(self)
        demo_world_status.after_login(self)

    def handle(self, text):
        if self.stage == "password":
            self.take_password(text)
            return
        words = text.split()
        verb = words[0].lower() if words else ""
        rest = text[len(words[0]):].strip() if words else ""
        handler = COMMANDS.get(verb)
        # The client's echo of the command ends without a line break: a reply starts with one.
        if verb and verb not in QUIET_COMMANDS and (handler or self.stage == "playing"):
            self.send("\r\n")
        if handler:
            handler(self, rest)
            if self.stage == "playing" and self.open:
                demo_world_panels.after_command(self)
        elif self.stage == "name":
            self.take_name(text)
        elif verb:
            self.line(f"{WHITE}Huh?  '{text}' means nothing here.{RESET}")

    def run(self):
        self.welcome()
        opts = self.server.options
        if opts.burst_mb:
            self.burst(opts.burst_mb)
        if opts.split_item:
            self.split_item()
        if opts.close_after is not None:
            threading.Timer(opts.close_after, self.close).start()
        if opts.reset_after is not None:
            threading.Timer(opts.reset_after, self.reset).start()
        pending = b""
        while self.open:
            try:
                data = self.tls.recv(65536)
            except (OSError, ssl.SSLError):
                break
            if not data:
                break
            pending += data
            while b"\n" in pending:
                raw, pending = pending.split(b"\n", 1)
                text = raw.decode("latin-1")
                self.server.record(text)
                if self.server.hello_pending(self):
                    continue
                self.handle(text.rstrip("\r"))
            # A hung server neither reads nor writes; the connection stays open.
            while self.hung and self.open:
                time.sleep(0.5)
        self.close()


def cmd_help(conn, _):
    conn.line(f"{BRIGHT_YELLOW}Commands:{RESET}")
    for name, text in [("look", "look around"), ("say <text>", "speak"), ("time", "the time of day"),
                       ("burst <MB>", "a flood of text"),
                       ("chronicle <n>", "numbered lines to look back on (then Control+F finds a word)"),
                       ("split", "an item in pieces"),
                       ("close", "the server closes the connection"), ("reset", "the connection is reset"),
                       ("hang", "the server stops answering"),
                       ("version", "the server's version"), ("ring", "ring the bell tower"),
                       ("open", "open the door"), ("spar", "a round with the training dummy"),
                       ("sound <name>", "the server plays a sound"), ("flash <colours>", "a colour flash"),
                       ("board", "the notice board"),
                       ("recall", "back to the square"), ("quit", "leave")] + demo_world_map.HELP + demo_world_panels.HELP + demo_world_status.HELP:
        conn.line(f"  {GREEN}{name:<12}{WHITE}{text}{RESET}")
    conn.line(f"{WHITE}Guides and maps on the web: {BRIGHT_CYAN}http://www.quorveth.net/guide{RESET}")


def cmd_look(conn, _):
    conn.line(f"{BRIGHT_CYAN}The Lantern Square{RESET}")
    conn.line(f"{WHITE}Cobbles glisten under a ring of brass lanterns. A fountain murmurs; roads lead")
    conn.line(f"north to the market and east to the harbour.{RESET}")
    conn.line(f"{GREEN}Exits: north east{RESET}")


def cmd_say(conn, rest):
    conn.line(f"{BRIGHT_YELLOW}You say '{rest}'{RESET}")


def cmd_time(conn, _):
    """The world's clock, which the status bar shows."""
    conn.line(f"{WHITE}It is {demo_world_status.condition(conn).clock()} in the demo world.{RESET}")


def cmd_burst(conn, rest):
    try:
        mb = float(rest or "1")
    except ValueError:
        mb = 1
    conn.burst(max(0.0, min(mb, 100.0)))


def cmd_chronicle(conn, rest):
    """'chronicle <count> [word] [seconds]': numbered lines for reading back, the word on the first,
    sent after the given seconds (the player may scroll back meanwhile)."""
    parts = (rest or "").split()
    try:
        count = int(parts[0]) if parts else 100
    except ValueError:
        count = 100
    count = max(1, min(count, 2000000))
    word = next((p for p in parts[1:] if not p.isdigit()), "")
    delay = next((int(p) for p in parts[1:] if p.isdigit()), 0)
    if delay > 0:
        timer = threading.Timer(min(delay, 60), conn.chronicle, (count, word))
        timer.daemon = True
        timer.start()
    else:
        conn.chronicle(count, word)


def cmd_hang(conn, _):
    """The server stops reading and writing; the connection stays open."""
    conn.line(f"{WHITE}The world holds its breath.{RESET}")
    conn.hung = True


def cmd_qvping(conn, _):
    conn.send(item("event", "qvpong"))


def cmd_version(conn, _):
    conn.line(f"{WHITE}Server version: {BRIGHT_YELLOW}{DEMO_VERSION}{RESET}")


# Sounds: names in the sound pack that the demo web server publishes (without ".ogg").
def cmd_ring(conn, _):
    conn.line(f"{WHITE}You haul on the rope. High above, the bell tower booms across the square.{RESET}")
    conn.send(item("sound", "demo/bell"))


def cmd_open(conn, _):
    conn.line(f"{WHITE}The old oak door groans open.{RESET}")
    conn.send(item("sound", "demo/door"))


# Colour flashes: start colour, then (colour, ticks of 20 ms) pairs.
FLASH_HIT = "colorflash 000000 B00000 3 000000 25"
FLASH_LEVEL = "colorflash 000000 C09000 10 C09000 20 000000 40"


def cmd_spar(conn, _):
    condition = demo_world_status.condition(conn)
    conn.line(f"{WHITE}You trade blows with the training dummy.{RESET}")
    for sound, text in (("demo/hit", "Your blow lands squarely."), ("demo/miss", "You swing wide."),
                        ("demo/hit", "Thwack!")):
        conn.line(f"{BRIGHT_YELLOW}{text}{RESET}")
        conn.send(item("sound", sound))
    # The dummy hits back: the screen flashes red.
    conn.line(f"{RED}The dummy's arm swings round and clips your ear!{RESET}")
    conn.send(item("event", FLASH_HIT))
    # Every second round is worth a level: a golden flash.
    conn.spars += 1
    if conn.spars % 2 == 0:
        with condition.lock:
            conn.send(condition.level_up() + item("event", FLASH_LEVEL) + condition.vitals())


def cmd_flash(conn, rest):
    """Colours first, "flash 000000 FF0000 10 000000 10": any colour flash, as the server would send
    it; otherwise a panel's frame flashes, "flash automap" (the main window's without a name)."""
    words = rest.split()
    if words and len(words[0]) == 6 and all(c in "0123456789abcdefABCDEF" for c in words[0]):
        conn.send(item("event", "colorflash " + rest.replace(";", "")))
    else:
        demo_world_panels.cmd_flash(conn, rest)


def cmd_sound(conn, rest):
    """Any sound name, as the server would send it: for trying the client's sound pack."""
    conn.send(item("sound", rest))


def cmd_quit(conn, rest):
    if rest == "-check":
        # The client asks before leaving; nothing holds the character here.
        conn.line(f"{WHITE}Nothing keeps you here; you may leave safely.{RESET}")
        return
    conn.send(item("event", "logoff"))
    conn.line(f"{WHITE}Farewell.{RESET}")
    conn.close()


def cmd_recall(conn, _):
    conn.line(f"{WHITE}You pray to the lanterns and find yourself back in the Lantern Square.{RESET}")


NOTICE_BOARD = [
    "Adventurers wanted for the sewers below the market. Maps at www.quorveth.net/maps?qv",
    "Lost: one brass lantern. Reward from Brann at the harbour.",
]


def cmd_board(conn, _):
    conn.line(f"{BRIGHT_CYAN}The notice board reads:{RESET}")
    for note in NOTICE_BOARD:
        conn.line(f"  {WHITE}{note}{RESET}")


COMMANDS = {
    "help": cmd_help,
    "look": cmd_look,
    "l": cmd_look,
    "say": cmd_say,
    "time": cmd_time,
    "burst": cmd_burst,
    "chronicle": cmd_chronicle,
    "split": lambda c, _: c.split_item(),
    "close": lambda c, _: c.close(),
    "reset": lambda c, _: c.reset(),
    "quit": cmd_quit,
    "recall": cmd_recall,
    "board": cmd_board,
    "qvping": cmd_qvping,
    "hang": cmd_hang,
    "version": cmd_version,
    "ring": cmd_ring,
    "open": cmd_open,
    "spar": cmd_spar,
    "sound": cmd_sound,
    "flash": cmd_flash,
    # The client's report of its display settings needs no answer.
    "qvclstatus": lambda c, _: None,
}


# Walking the land with its automap; "look" describes the room the player stands in.
COMMANDS.update(demo_world_map.COMMANDS)
COMMANDS["look"] = COMMANDS["l"] = demo_world_map.look_wrapper(cmd_look)
# The round with the dummy is a fight: the map's header shows it while it lasts.
COMMANDS["spar"] = demo_world_map.combat_wrapper(cmd_spar)
COMMANDS["recall"] = demo_world_map.recall_wrapper(cmd_recall)
# Channels, popups, function keys and the room's hint buttons.
for _word, _handler in demo_world_panels.COMMANDS.items():
    COMMANDS.setdefault(_word, _handler)
for _short, _long in demo_world_panels.DIAGONALS.items():
    COMMANDS.setdefault(_short, lambda c, rest, _long=_long: COMMANDS.get(_long, lambda c2, r2: c2.line(
        f"{WHITE}You cannot go {_long} from here.{RESET}"))(c, rest))
# The clock and sky, the player's condition, a fight and the group; walking costs movement.
COMMANDS.update(demo_world_status.COMMANDS)
demo_world_status.wrap_moves(COMMANDS)

# Lines of the client's own protocol: the answer, if any, is tagged data only.
QUIET_COMMANDS = {"qvping", "qvclstatus"} | demo_world_panels.QUIET


class Server:
    def __init__(self, options):
        self.options = options
        self.transcript = open(options.transcript, "a", buffering=1, encoding="latin-1") if options.transcript else None
        self.transcript_lock = threading.Lock()
        self.greeted = set()
        self.count = 0
        self.commands = COMMANDS

    def record(self, text):
        if self.transcript:
            with self.transcript_lock:
                self.transcript.write(text + "\n")

    def hello_pending(self, conn):
        """The client's first line is its hello line; it gets no answer."""
        if conn.number in self.greeted:
            return False
        self.greeted.add(conn.number)
        return True

    def serve(self):
        cert, key = ensure_certificate(self.options.cert_dir or cache_dir())
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        listener.bind(("127.0.0.1", self.options.port))
        listener.listen(8)
        port = listener.getsockname()[1]
        print(f"demo server listening on 127.0.0.1:{port}", flush=True)
        if self.options.lifetime:
            threading.Timer(self.options.lifetime, lambda: os._exit(0)).start()
        while True:
            raw, _ = listener.accept()
            raw.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            try:
                raw.settimeout(10)
                tls = context.wrap_socket(raw, server_side=True)
                tls.settimeout(None)
            except (OSError, ssl.SSLError) as e:
                print(f"demo server: handshake failed: {e}", file=sys.stderr, flush=True)
                raw.close()
                continue
            self.count += 1
            conn = Connection(self, tls, self.count)
            threading.Thread(target=conn.run, daemon=True).start()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=3102, help="port on 127.0.0.1 (0 chooses a free one)")
    parser.add_argument("--transcript", help="append every line each client sends to this file")
    parser.add_argument("--cert-dir", help="where the self-signed certificate is kept")
    parser.add_argument("--close-after", type=float, help="close each connection after this many seconds")
    parser.add_argument("--reset-after", type=float, help="reset each connection after this many seconds")
    parser.add_argument("--burst-mb", type=float, default=0, help="send this many megabytes after the welcome")
    parser.add_argument("--split-item", action="store_true", help="send an item split across reads after the welcome")
    parser.add_argument("--no-login", action="store_true", help="no name and password: play at once, no login tag")
    parser.add_argument("--chatter", type=float, default=15,
                        help="mean seconds between companions' lines on the channels after log-in (0: none)")
    parser.add_argument("--no-panel-config", action="store_true",
                        help="no panel config commands at log-in (the panels stay as the player set them)")
    parser.add_argument("--lifetime", type=float, default=0, help="exit after this many seconds (0: run until stopped)")
    demo_world_status.add_arguments(parser)
    options = parser.parse_args()
    try:
        Server(options).serve()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
