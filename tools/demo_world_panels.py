"""The demo world's buttons, channels and popups: function-key labels, hint buttons that change
with the room, companions chattering on the "gossip" and "newbie" channels, the popups "who",
"score" and "inventory" (menu-only) whose commands answer with diverted text, and the panel
"config" commands (the map flashes when a new area is entered).

Used by demo_server.py; Python standard library only.
"""

import random
import threading

WHITE = "\x1b[0m\x1b[37m"
YELLOW = "\x1b[1m\x1b[33m"
CYAN = "\x1b[1m\x1b[36m"
GREEN = "\x1b[0m\x1b[32m"
RESET = "\x1b[0m"

FKEY_LABELS = ["Look around", "Score", "Who is on", "Inventory", "Hear gossip", "Time", "Help", "Map"]
FKEY_COMMANDS = ["look", "score", "who", "inventory", "chatter gossip", "time", "help", "map"]

POPUPS = [
    # name, title, columns, rows, command, options
    ("who", "Players Online", 40, 8, "who", ""),
    ("score", "Your Score", 36, 6, "score", ""),
    ("inventory", "Inventory", 30, 6, "inventory", "menuonly"),
]

COMPANIONS = {
    "gossip": [("Mirela", "Has anyone seen the lantern keeper today?"),
               ("Tobin", "The fountain water tastes of copper again."),
               ("Mirela", "Fresh bread at the market, two coins a loaf!"),
               ("Oskar", "I heard howling from the Greenwood last night.")],
    "newbie": [("Guide", "Tip: the buttons on the right walk you around."),
               ("Guide", "Tip: Control-1 opens the first popup window."),
               ("Pell", "How do I see who is online?"),
               ("Guide", "Try the 'who' button at the bottom of the window.")],
}

PLAYERS = ["Mirela", "Tobin", "Oskar", "Pell", "Guide"]

HELP = [("gossip <text>", "talk on the gossip channel"), ("newbie <text>", "ask on the newbie channel"),
        ("who", "players online (a popup)"), ("score", "your score (a popup)"),
        ("inventory", "what you carry (a popup)"), ("flash <panel>", "a panel's frame flashes"),
        ("chatter [channel]", "someone talks on a channel")]


def tag(name, data):
    return f";s{name};{data};e{name};"


def empty(name):
    return f";t{name};"


def channel(conn, name, text):
    """A line of channel text: between "chdiv" and "chudiv"."""
    conn.send(tag("chdiv", name) + text.replace(";", ";;") + "\r\n" + empty("chudiv"))


def diverted(conn, popup, lines):
    """The popup's text: cleared and filled between "divert" and "undivert"."""
    body = "".join(line.replace(";", ";;") + "\r\n" for line in lines)
    conn.send(tag("divert", popup) + body + empty("undivert"))


def place(conn):
    """The room's title and area: the map's walker when the land is there, else the square."""
    walker = getattr(conn, "walker", None)
    if walker is not None:
        try:
            import demo_world_map
            room = demo_world_map.ROOMS[walker.position]
            return room[4], room[3]
        except (ImportError, KeyError, AttributeError, IndexError):
            pass
    return "The Lantern Square", "Lantern Town"


def room_hints(title):
    hints = [("Look", "look")]
    if "Square" in title:
        hints.append(("Drink", "drink from the fountain"))
    if "Street" in title or "Road" in title:
        hints.append(("Buy", "buy bread"))
    hints.append(("Who", "who"))
    return hints


def send_hints(conn, title):
    conn.send(empty("bclear"))
    for n, (label, command) in enumerate(room_hints(title), start=1):
        conn.send(tag(f"b{n}", f"{label}\n{command}"))


class Panels:
    """One connection's panel state: the place whose hints are shown, the area, the chatter."""

    def __init__(self):
        self.title = None
        self.area = None
        self.timer = None


def panels(conn):
    p = getattr(conn, "panels", None)
    if p is None:
        p = conn.panels = Panels()
    return p


def after_login(conn):
    """Buttons, popups and the panels they sit in; the companions start talking."""
    for n, label in enumerate(FKEY_LABELS, start=1):
        conn.send(tag(f"bf{n}", label))
    for name, title, columns, rows, command, options in POPUPS:
        conn.send(tag("window_create", f"{name}\n{title}\n{columns} {rows}\n{command}\n{options}"))
    if not conn.server.options.no_panel_config:
        conn.send(tag("config", "direction_buttons enable") + tag("config", "fkey_buttons enable"))
        conn.send(tag("config", "popup_buttons enable") + tag("config", "hint_buttons enable"))
    if getattr(conn, "walker", None) is None:
        # Without the land the square still has its two exits (north 1, east 4).
        conn.send(tag("dirs", "on AF"))
    after_command(conn)
    start_chatter(conn)


def after_command(conn):
    """New hints when the player stands somewhere else; the map flashes in a new area."""
    p = panels(conn)
    title, area = place(conn)
    if title != p.title:
        p.title = title
        send_hints(conn, title)
    if area != p.area:
        if p.area is not None:
            conn.send(tag("config", "automap flash"))
        p.area = area


def speak_once(conn, rng, name=None):
    name = name or rng.choice(sorted(COMPANIONS))
    who, text = rng.choice(COMPANIONS[name])
    channel(conn, name, f"{CYAN}[{name}] {YELLOW}{who}{WHITE}: {text}{RESET}")


def start_chatter(conn):
    seconds = getattr(conn.server.options, "chatter", 0)
    if not seconds:
        return
    rng = random.Random(conn.number)

    def speak():
        if not conn.open:
            return
        speak_once(conn, rng)
        schedule()

    def schedule():
        t = threading.Timer(seconds * rng.uniform(0.5, 1.5), speak)
        t.daemon = True
        panels(conn).timer = t
        t.start()

    schedule()


def cmd_channel(name):
    def run(conn, rest):
        text = rest or "..."
        channel(conn, name, f"{CYAN}[{name}] {YELLOW}{conn.name or 'You'}{WHITE}: {text}{RESET}")
    return run


def cmd_who(conn, _rest):
    lines = [f"{CYAN}Players online{RESET}"]
    lines += [f"{WHITE}  {name}{RESET}" for name in PLAYERS + [conn.name or "You"]]
    lines.append(f"{GREEN}{len(PLAYERS) + 1} players.{RESET}")
    diverted(conn, "who", lines)


def cmd_score(conn, _rest):
    """The player's level, experience and condition as the vital bars show them."""
    import demo_world_status
    diverted(conn, "score", [f"{CYAN}{conn.name or 'You'}{RESET}"] + demo_world_status.condition(conn).score())


def cmd_inventory(conn, _rest):
    diverted(conn, "inventory", [f"{CYAN}You carry:{RESET}", f"{WHITE}  a brass lantern{RESET}",
                                 f"{WHITE}  a loaf of bread{RESET}", f"{WHITE}  12 copper coins{RESET}"])


def cmd_drink(conn, _rest):
    conn.line(f"{WHITE}You drink from the fountain. The water tastes of copper.{RESET}")


def cmd_buy(conn, rest):
    conn.line(f"{WHITE}You buy {rest or 'something'} for two coins.{RESET}")


def cmd_flash(conn, rest):
    """A panel's frame flashes: "flash automap"; the main window's without a name."""
    panel = (rest.split() or ["main_window"])[0]
    conn.send(tag("config", f"{panel} flash"))


def cmd_chatter(conn, rest):
    """A companion speaks now, on the channel named or on any."""
    name = rest.split()[0] if rest.split() and rest.split()[0] in COMPANIONS else None
    speak_once(conn, random.Random(), name)


def cmd_fkey(n):
    def run(conn, rest):
        handler = conn.server.commands.get(FKEY_COMMANDS[n - 1].split()[0])
        if handler:
            handler(conn, " ".join(FKEY_COMMANDS[n - 1].split()[1:]))
    return run


def cmd_qvclwindow(conn, _rest):
    """The client opened or closed a popup; the popup's own command follows and is answered."""


COMMANDS = {
    "gossip": cmd_channel("gossip"),
    "newbie": cmd_channel("newbie"),
    "who": cmd_who,
    "score": cmd_score,
    "inventory": cmd_inventory,
    "drink": cmd_drink,
    "buy": cmd_buy,
    "flash": cmd_flash,
    "chatter": cmd_chatter,
    "qvclwindow": cmd_qvclwindow,
}
COMMANDS.update({f"f{n:02d}": cmd_fkey(n) for n in range(1, 9)})

# Lines the client sends without echo: an answer needs no line break before it.
QUIET = {"qvclwindow"} | {f"f{n:02d}" for n in range(1, 9)}

# The direction buttons' words for the diagonals, and the words the land knows them by.
DIAGONALS = {"nwest": "northwest", "neast": "northeast", "swest": "southwest", "seast": "southeast"}
