"""The demo world's clock, sky and the player's condition: a "skystate" every few seconds with the
in-game minute running faster than real time (overcast now and then, no sky indoors), "icons" that
follow "sleep"/"wake" and "wield"/"remove", "hp"/mana/move that fall with walking and fighting and
come back with rest, a small fight ("kill rat") with "combat", a falling "enemyhp", "ncombat" and a
rising "xpp", and a group of two companions ("group") whose health changes.

Standard library only; one ticker thread per logged-in connection, ending with the connection.
"""

import random
import threading
import time

TICK_SECONDS = 1.0
SKY_EVERY_TICKS = 3
# Where the land of the map has roofs: the narrow houses, and anything below ground.
INDOOR_SPOTS = {(1, 4, 0), (6, 5, 0)}
MOVE_WORDS = ["north", "south", "east", "west", "northeast", "northwest", "southeast", "southwest",
              "up", "down", "n", "s", "e", "w", "ne", "nw", "se", "sw", "u", "d"]
SPELLS = {"burning": 2, "shocking": 3, "sickening": 4}


def add_arguments(parser):
    parser.add_argument("--clock-start", type=int, default=330,
                        help="in-game minute of the day at log-in (default 330, just before dawn)")
    parser.add_argument("--clock-speed", type=float, default=5,
                        help="in-game minutes per real second (default 5; 0 stops the clock)")
    parser.add_argument("--no-status-ticks", action="store_true",
                        help="no clock, health or group changes between commands (fights still run)")


def clock_text(minute):
    hour, mins = divmod(minute % 1440, 60)
    return f"{(hour + 11) % 12 + 1}:{mins:02d} {'am' if hour < 12 else 'pm'}"


def item(name, data):
    return f";s{name};{data};e{name};"


class Condition:
    """One connection's clock, body, icons, fight and companions."""

    def __init__(self, conn):
        options = conn.server.options
        self.conn = conn
        self.lock = threading.Lock()
        self.rng = random.Random(conn.number)
        self.start_minute = getattr(options, "clock_start", 330)
        self.speed = getattr(options, "clock_speed", 5)
        self.ticking = not getattr(options, "no_status_ticks", False)
        self.started = time.monotonic()
        self.hp, self.hp_max = 180, 250
        self.mana, self.mana_max = 90, 120
        self.move, self.move_max = 140, 160
        self.asleep = False
        self.resting = False
        self.wielding = False
        self.spells = {}  # icon slot -> real time it ends
        self.xp = 150  # towards the next level, of 1000: the experience bar shows a tenth of it
        self.level = 3
        self.enemy = None  # [name, percent] while fighting
        self.ticks = 0
        self.companions = [["Brenna", 140, 160, 60, 80, 100, 110], [".Fido", 40, 50, 0, 0, 90, 90]]

    # What the client is told --------------------------------------------------------------------
    def minute(self):
        speed = self.speed if self.ticking else 0
        return int(self.start_minute + (time.monotonic() - self.started) * speed) % 1440

    def indoors(self):
        walker = getattr(self.conn, "walker", None)
        position = getattr(walker, "position", None)
        return position is not None and (position in INDOOR_SPOTS or position[2] < 0)

    def skystate(self):
        minute = self.minute()
        overcast = (minute // 180) % 4 == 2
        flags = "000" if self.indoors() else f"11{int(overcast)}"
        return item("skystate", f"{flags} 0 {minute} {clock_text(minute)}")

    def icons(self):
        now = time.monotonic()
        flags = ["0"] * 5
        flags[0] = "0" if self.wielding else "1"
        flags[1] = "1" if self.asleep else "0"
        for slot, ends in self.spells.items():
            if ends > now:
                flags[slot] = "1"
        return item("icons", "".join(flags))

    def vitals(self):
        return item("hp", f"{self.hp} {self.hp_max} {self.mana} {self.mana_max} {self.move} {self.move_max}")

    def experience(self):
        return item("xpp", f"{self.xp} {self.xp // 3}")

    def group(self):
        lines = [f"{self.hp} {self.hp_max} {self.mana} {self.mana_max} {self.move} {self.move_max} {self.conn.name or 'You'}"]
        lines += [f"{c[1]} {c[2]} {c[3]} {c[4]} {c[5]} {c[6]} {c[0]}" for c in self.companions]
        return item("group", "\n".join(lines) + "\n")

    def level_up(self):
        """A new level: more hit points; the line that says so. Called with the lock held."""
        self.level += 1
        self.hp_max += 20
        return f"\x1b[1m\x1b[33mYou advance a level! You are now level {self.level}.\x1b[0m\r\n"

    def clock(self):
        """The time of day as the status bar shows it."""
        return clock_text(self.minute())

    def score(self):
        """The score popup's lines, from the state the bars and the status bar show."""
        with self.lock:
            return [f"\x1b[0m\x1b[37mLevel {self.level} wanderer, {self.xp // 10}% of the way to the next level.\x1b[0m",
                    f"\x1b[0m\x1b[37mHit points {self.hp}/{self.hp_max}, mana {self.mana}/{self.mana_max}, "
                    f"moves {self.move}/{self.move_max}.\x1b[0m"]

    def send_all(self):
        self.conn.send(self.skystate() + self.icons() + self.vitals() + self.experience() + self.group())

    def stand(self):
        self.asleep = self.resting = False

    # Time passing -------------------------------------------------------------------------------
    def tick(self):
        with self.lock:
            if not self.ticking and not self.enemy:
                return
            self.ticks += 1
            out = []
            if self.enemy:
                out += self.fight_round()
            else:
                rate = 3 if self.asleep or self.resting else 1
                self.hp = min(self.hp_max, self.hp + 2 * rate)
                self.mana = min(self.mana_max, self.mana + 2 * rate)
                self.move = min(self.move_max, self.move + 3 * rate)
            for c in self.companions:
                c[1] = max(1, min(c[2], c[1] + self.rng.randint(-6, 8 if not self.enemy else 2)))
                c[5] = max(0, min(c[6], c[5] + self.rng.randint(-3, 4)))
            text = "".join(out)
            text += self.vitals() + self.group()
            if self.ticks % SKY_EVERY_TICKS == 0:
                text += self.skystate() + self.icons()
        self.conn.send(text)

    def run(self):
        while self.conn.open:
            time.sleep(TICK_SECONDS)
            if self.conn.open:
                self.tick()

    # Fighting -----------------------------------------------------------------------------------
    def start_fight(self, target):
        with self.lock:
            if self.enemy:
                self.conn.line("\x1b[0m\x1b[37mYou are already fighting!\x1b[0m")
                return
            if self.asleep:
                self.conn.line("\x1b[0m\x1b[37mYou dream of fighting.\x1b[0m")
                return
            self.enemy = ["a grey rat" if target.startswith("rat") or not target else target, 100]
            self.conn.send(";tcombat;" + item("enemyhp", f"100 {self.enemy[0]}"))
            self.conn.line(f"\x1b[0m\x1b[31mYou attack {self.enemy[0]}!\x1b[0m")

    def fight_round(self):
        name = self.enemy[0]
        hit = self.rng.randint(18, 34)
        self.enemy[1] = max(0, self.enemy[1] - hit)
        self.hp = max(1, self.hp - self.rng.randint(3, 12))
        out = [f"\x1b[0m\x1b[33mYou hit {name}.\x1b[0m\r\n", item("sound", "demo/hit")]
        if self.enemy[1] > 0:
            out.append(item("enemyhp", f"{self.enemy[1]} {name}"))
            return out
        self.enemy = None
        self.xp += 80
        out.append(f"\x1b[0m\x1b[32m{name.capitalize()} is dead! You gain some experience.\x1b[0m\r\n")
        if self.xp >= 1000:
            self.xp -= 1000
            out.append(self.level_up())
        out.append(item("enemyhp", "0 " + name) + ";tncombat;" + self.experience())
        return out


def condition(conn):
    c = getattr(conn, "condition", None)
    if c is None:
        c = conn.condition = Condition(conn)
    return c


def after_login(conn):
    c = condition(conn)
    c.send_all()
    threading.Thread(target=c.run, daemon=True).start()


def after_move(original):
    """Walking costs movement points (nothing happens while asleep or without them)."""
    def move(conn, rest):
        c = condition(conn)
        with c.lock:
            if c.asleep:
                conn.line("\x1b[0m\x1b[37mIn your dreams, or what?\x1b[0m")
                return
            c.resting = False
            if c.move < 3:
                conn.line("\x1b[0m\x1b[37mYou are too exhausted.\x1b[0m")
                return
            c.move -= 3
        original(conn, rest)
        with c.lock:
            conn.send(c.vitals() + c.skystate())
    return move


def state_command(text, change):
    def command(conn, rest):
        c = condition(conn)
        with c.lock:
            change(c, rest)
            conn.line(f"\x1b[0m\x1b[37m{text}\x1b[0m")
            conn.send(c.icons() + c.vitals())
    return command


def cast(c, rest):
    word = rest.strip("'\" ").split(" ")[0].lower() if rest.strip() else "burning"
    slot = SPELLS.get(word, 2)
    c.mana = max(0, c.mana - 15)
    c.spells[slot] = time.monotonic() + 15


def cmd_kill(conn, rest):
    condition(conn).start_fight(rest.strip().lower())


def cmd_condition(conn, _rest):
    c = condition(conn)
    conn.line(f"\x1b[0m\x1b[37mHit points {c.hp}/{c.hp_max}, mana {c.mana}/{c.mana_max}, "
              f"movement {c.move}/{c.move_max}; experience {c.xp / 10:.1f}% of the level; "
              f"it is {c.clock()}.\x1b[0m")


COMMANDS = {
    "sleep": state_command("You go to sleep.", lambda c, _: setattr(c, "asleep", True)),
    "rest": state_command("You sit down and rest.", lambda c, _: setattr(c, "resting", True)),
    "wake": state_command("You wake and stand up.", lambda c, _: c.stand()),
    "stand": state_command("You wake and stand up.", lambda c, _: c.stand()),
    "wield": state_command("You wield a short sword.", lambda c, _: setattr(c, "wielding", True)),
    "remove": state_command("You stop using the short sword.", lambda c, _: setattr(c, "wielding", False)),
    "cast": state_command("You utter the words of the spell.", cast),
    "kill": cmd_kill,
    "condition": cmd_condition,
}

HELP = [("kill rat", "a small fight"), ("sleep / rest", "recover faster"), ("wake", "get up"),
        ("wield / remove", "your sword"), ("cast <spell>", "burning, shocking or sickening"),
        ("condition", "hit points, mana, movement")]


def wrap_moves(commands):
    """Walking commands of the land, wherever they come from, cost movement points."""
    for word in MOVE_WORDS:
        if word in commands:
            commands[word] = after_move(commands[word])
