"""The demo world's land: a few dozen rooms on a grid with terrain, roads and trails, doors, walls,
a diagonal trail, a tower with an up exit and a cellar below a house, and the automap data that
every move sends ("map" of the 11 x 11 rooms around the player, "dirs", "areaname", "walkfail").

Used by demo_server.py; Python standard library only.
"""

import threading

# One letter per room, x to the east and y to the south; "." is no room.
GROUND = [
    "FFFF..HHHh",
    "FffF..Hhh.",
    "FFfrrrh...",
    "..frTTr...",
    ".BTTSTTrWW",
    "..KT.TB.WW",
    "...TTT..WW",
    "....r.....",
]

# letter: terrain index, flags (1 special, 2 road, 4 trail, 8 up, 16 down), area, title
KINDS = {
    "F": (5, 0, "The Greenwood", "Deep in the Greenwood"),
    "f": (4, 4, "The Greenwood", "A Forest Trail"),
    "H": (28, 0, "The Old Hills", "Among the Old Hills"),
    "h": (28, 4, "The Old Hills", "A Hill Trail"),
    "r": (2, 2, "Lantern Town", "A Cobbled Road"),
    "T": (11, 2, "Lantern Town", "A Street of Lantern Town"),
    "S": (10, 2 | 1, "Lantern Town", "The Lantern Square"),
    "B": (1, 0, "Lantern Town", "Inside a Narrow House"),
    "K": (27, 8, "Lantern Town", "The Foot of the Lantern Tower"),
    "W": (20, 0, "Mirror Lake", "The Shallows of Mirror Lake"),
}

START = (4, 4, 0)
UP_ROOM = (2, 5, 1)    # on top of the tower
DOWN_ROOM = (1, 4, -1)  # the cellar under the narrow house

# Rooms: (x, y, level) -> [terrain, flags, seed, area, title]
ROOMS = {}
for _y, _row in enumerate(GROUND):
    for _x, _ch in enumerate(_row):
        if _ch != ".":
            terrain, flags, area, title = KINDS[_ch]
            ROOMS[(_x, _y, 0)] = [terrain, flags, 1 + (_x * 7 + _y * 13) % 60, area, title]
ROOMS[(1, 4, 0)][1] |= 16
ROOMS[UP_ROOM] = [24, 16, 33, "Lantern Tower", "On Top of the Lantern Tower"]
ROOMS[DOWN_ROOM] = [22, 8, 44, "The Old Cellar", "A Damp Cellar"]

# Straight links that are not plain openings: {frozenset of two rooms: value}; 2 an open door,
# 3 a locked door, 4 a wall.
SPECIAL_LINKS = {
    frozenset({(1, 4, 0), (2, 4, 0)}): 2,   # the narrow house's door
    frozenset({(6, 4, 0), (6, 5, 0)}): 3,   # the locked storehouse
    frozenset({(5, 5, 0), (6, 5, 0)}): 4,
    frozenset({(3, 4, 0), (4, 4, 0)}): 4,   # the shop fronts on the square's west side
}
# Diagonal passages (both rooms exist and share a corner).
DIAGONALS = {frozenset({(6, 2, 0), (7, 1, 0)})}

# direction word -> (dx, dy, walkfail number, exit bit, slide letter)
MOVES = {
    "north": (0, -1, 0, 1, "A"), "east": (1, 0, 1, 4, "B"), "south": (0, 1, 2, 16, "C"),
    "west": (-1, 0, 3, 64, "D"), "northeast": (1, -1, 4, 2, "E"), "southeast": (1, 1, 5, 8, "F"),
    "southwest": (-1, 1, 6, 32, "G"), "northwest": (-1, -1, 7, 128, "H"),
}
ABBREVIATIONS = {"n": "north", "e": "east", "s": "south", "w": "west", "ne": "northeast",
                 "se": "southeast", "sw": "southwest", "nw": "northwest", "u": "up", "d": "down"}

ENDLESS_FLOOD_LIMIT = 2000


def link_value(a, b):
    """0 open, 2/3 doors, 4 wall, between two orthogonal neighbours (missing rooms: 0)."""
    if a not in ROOMS or b not in ROOMS:
        return 0
    return SPECIAL_LINKS.get(frozenset({a, b}), 0)


def diagonal_value(a, b):
    """0 when a diagonal passage joins a and b, else 4 (no passage)."""
    return 0 if frozenset({a, b}) in DIAGONALS and a in ROOMS and b in ROOMS else 4


def step(position, word):
    """The room a move leads to and why not: (room or None, walkfail number or None, text)."""
    x, y, z = position
    if word in ("up", "down"):
        flag, dz = (8, 1) if word == "up" else (16, -1)
        target = (x, y, z + dz)
        if ROOMS[position][1] & flag and target in ROOMS:
            return target, None, ""
        return None, None, "You cannot climb here." if word == "up" else "There is no way down here."
    dx, dy, fail, _, _ = MOVES[word]
    target = (x + dx, y + dy, z)
    if target not in ROOMS:
        return None, fail, "You cannot go that way."
    if dx and dy:
        if diagonal_value(position, target) != 0:
            return None, fail, "You cannot go that way."
        return target, None, ""
    value = link_value(position, target)
    if value == 3:
        return None, fail, "The door is locked."
    if value == 4:
        return None, fail, "A wall stands in the way."
    return target, None, ""


def exit_mask(position):
    mask = 0
    for word, (_, _, _, bit, _) in MOVES.items():
        if step(position, word)[0]:
            mask |= bit
    if step(position, "up")[0]:
        mask |= 256
    if step(position, "down")[0]:
        mask |= 512
    return mask


def dirs_payload(position):
    mask = exit_mask(position)
    return "on " + chr(65 + (mask >> 5)) + chr(65 + (mask & 31))


def map_payload(position, slide="@", transition="@"):
    """The 11 x 11 rooms around position as the "map" payload."""
    px, py, z = position

    def world(mx, my):
        return (px + mx - 5, py + my - 5, z)

    def code(value):
        return chr(64 + value)

    lines = []
    for j in range(12):  # section 1: north-south links above map row j
        lines.append("".join(code(link_value(world(i, j - 1), world(i, j))) for i in range(11)))
    for j in range(11):  # section 2: east-west links left of map column i
        lines.append("".join(code(link_value(world(i - 1, j), world(i, j))) for i in range(12)))
    for j in range(12):  # section 2a: up-left / down-right corner values
        lines.append("".join(code(diagonal_value(world(i - 1, j - 1), world(i, j))) for i in range(12)))
    for j in range(12):  # section 2b: up-right / down-left corner values
        lines.append("".join(code(diagonal_value(world(i, j - 1), world(i - 1, j))) for i in range(12)))
    for j in range(11):  # section 3: the rooms
        row = []
        for i in range(11):
            room = ROOMS.get(world(i, j))
            row.append(code(room[0]) + code(room[1]) + code(room[2]) + "@" if room else "@@@@")
        lines.append("".join(row))
    return slide + "\n".join(lines) + "\n" + transition


def move_sound(old, new):
    """The sound pack's effect for a step: the bell on top of the tower, the door of a doorway,
    else a footstep."""
    if new == UP_ROOM:
        return "demo/bell"
    if old[2] == new[2] and link_value(old, new) == 2:
        return "demo/door"
    return "demo/footstep"


class Walker:
    """One connection's place in the land."""

    def __init__(self):
        self.position = START
        self.area = ""
        self.flooding = False

    def describe(self, conn):
        room = ROOMS[self.position]
        words = [w for w in ("north", "northeast", "east", "southeast", "south", "southwest", "west",
                             "northwest", "up", "down") if step(self.position, w)[0]]
        conn.line(f"\x1b[1m\x1b[36m{room[4]}\x1b[0m")
        conn.line(f"\x1b[0m\x1b[32mExits: {' '.join(words) or 'none'}\x1b[0m")

    def send_map(self, conn, slide="@", transition="@"):
        conn.send(";smap;" + map_payload(self.position, slide, transition) + ";emap;")
        conn.send(";sdirs;" + dirs_payload(self.position) + ";edirs;")
        area = ROOMS[self.position][3]
        if area != self.area:
            self.area = area
            conn.send(";sareaname;" + area + ";eareaname;")

    def move(self, conn, word):
        target, fail, text = step(self.position, word)
        if not target:
            conn.line(f"\x1b[0m\x1b[37m{text}\x1b[0m")
            if fail is not None:
                conn.send(";swalkfail;" + str(fail) + ";ewalkfail;")
            return
        old = self.position
        self.position = target
        if word in MOVES:
            slide, transition = MOVES[word][4], "@"
        else:
            slide, transition = "@", ("A" if target[2] > old[2] else "B")
        self.describe(conn)
        self.send_map(conn, slide, transition)
        conn.send(";ssound;" + move_sound(old, target) + ";esound;")


def walker(conn):
    w = getattr(conn, "walker", None)
    if w is None:
        w = conn.walker = Walker()
    return w


def after_login(conn):
    """The log-in shows the player where they stand."""
    walker(conn).send_map(conn)


def cmd_move(word):
    return lambda conn, _rest: walker(conn).move(conn, word)


def cmd_map(conn, _rest):
    walker(conn).send_map(conn)


def cmd_mapflood(conn, rest):
    """Many maps at once, alternating slides: the client must keep up with the newest."""
    try:
        count = max(1, min(int(rest or "100"), ENDLESS_FLOOD_LIMIT))
    except ValueError:
        count = 100
    w = walker(conn)
    letters = "ABCD"
    conn.send("".join(";smap;" + map_payload(w.position, letters[i % 4]) + ";emap;" for i in range(count)))
    conn.line(f"\x1b[0m\x1b[37m{count} maps sent.\x1b[0m")


def combat_wrapper(original):
    """A fight: "combat" before it, "ncombat" three seconds later."""
    def fight(conn, rest):
        conn.send(";tcombat;")
        original(conn, rest)

        def done():
            conn.send(";tncombat;")
            conn.line("\x1b[0m\x1b[37mThe training dummy gives up.\x1b[0m")

        threading.Timer(3.0, done).start()
    return fight


def recall_wrapper(original):
    """Recall really takes the player back to the square; the map fades in there."""
    def recall(conn, rest):
        original(conn, rest)
        w = walker(conn)
        w.position = START
        w.send_map(conn, "@", "A")
    return recall


def look_wrapper(original):
    """Away from the square "look" describes the room; on it the square's own text stands."""
    def look(conn, rest):
        w = walker(conn)
        if w.position == START:
            original(conn, rest)
        else:
            w.describe(conn)
    return look


COMMANDS = {word: cmd_move(word) for word in list(MOVES) + ["up", "down"]}
COMMANDS.update({short: cmd_move(word) for short, word in ABBREVIATIONS.items()})
COMMANDS.update({"map": cmd_map, "mapflood": cmd_mapflood})

HELP = [("n e s w ne ...", "walk (also up, down)"), ("map", "the map again"),
        ("mapflood <n>", "many maps at once")]
