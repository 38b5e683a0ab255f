#!/usr/bin/env python3
"""Makes the README's pictures: the client plays the demo world in an Xvfb of its own (the end-to-end
rig), and the main window with every panel, the map, a popup and the channel tabs are saved as PNG
files into docs/ (or the folder given as the first argument)."""

import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402
from harness import wait_for  # noqa: E402

SETTINGS = {
    "current_layout": 0, "status_bar": 1, "sky_bar": 1, "hpbar_enable": 1, "enemy_hpbar_enable": 1,
    "exp_display": 1, "group_status_display": 1, "automap_display": 1, "direction_button_enable": 1,
    "hint_button_enable": 1, "fkey_button_display": 1, "popup_display": 1, "channel_window_enable": 1,
    "channel_window_dupe": 0, "local_echo": 1, "mw_scrollbar_enable": 1,
}


def write_character(home, docked):
    folder = os.path.join(home, ".Quorveth", "char_configs")
    os.makedirs(folder, exist_ok=True)
    settings = dict(SETTINGS, automap_docked=1 if docked else 0)
    body = "".join(f"<{k}>{v}</{k}>\n" for k, v in settings.items())
    with open(os.path.join(folder, "Tester.cfg"), "w", encoding="latin-1") as f:
        f.write(f'<?xml version="1.0" encoding="ISO-8859-1"?>\n<single_config>\n<name>Tester</name>\n{body}'
                "</single_config>\n")


def command(s, server, line):
    """Types a line and waits until the server has it."""
    before = len(server.lines())
    s.type_line(line)
    wait_for(lambda: line in server.lines()[before:], 30, f"'{line}' at the server")


def log_in_and_play(s, server):
    wait_for(lambda: server.hello_lines(), 30, "the hello line")
    command(s, server, "tester")
    command(s, server, "secret")
    wait_for(lambda: s.window_name() == "Quorveth - Player Tester", 30, "the log-in")
    for line in ("look", "north", "east", "chatter gossip", "chatter newbie", "spar", "south", "spar",
                 "chatter gossip", "who"):
        command(s, server, line)


def grab(s, window, path):
    subprocess.run(["import", "-window", str(window), path], env=dict(os.environ, DISPLAY=s.xvfb.display),
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)


def settled(s, window, folder, name):
    """Grabs the window until two grabs in a row are alike (animations ended), at most 20 s."""
    path = os.path.join(folder, name)
    previous = None
    deadline = time.monotonic() + 20
    while True:
        grab(s, window, path)
        data = subprocess.run(["convert", path, "rgb:-"], stdout=subprocess.PIPE, check=True).stdout
        if data == previous or time.monotonic() > deadline:
            return path
        previous = data
        time.sleep(0.7)


def other_windows(s):
    rc, out = s.xdotool("search", "--onlyvisible", "--name", ".")
    return [int(w) for w in out.split()] if rc == 0 else []


def window_named(s, title):
    rc, out = s.xdotool("search", "--onlyvisible", "--name", f"^{title}$")
    return int(out.split()[0]) if rc == 0 and out else None


def open_popup(s, server):
    """Control-1 asks the server for the newest popup with a button; the window it fills is the
    one that was not there before. A key lost on a loaded machine is pressed again."""
    before = set(other_windows(s))
    for attempt in range(3):
        sent = len(server.lines())
        s.xdotool("mousemove", "--window", s.window, *s.input_point)
        s.xdotool("key", "ctrl+1")
        try:
            wait_for(lambda: any(line.startswith("qvclwindow open") for line in server.lines()[sent:]), 10,
                     "the popup's request at the server")
            return wait_for(lambda: [w for w in other_windows(s) if w not in before], 30, "a popup window")[0]
        except harness.WaitTimeout:
            if attempt == 2:
                raise
    return None


def session(name, docked, work):
    server = harness.DemoServer(harness.artefact_dir(name + "_server"), "server", args=["--chatter", "0"],
                                login=True, lively=True)
    home = tempfile.mkdtemp(prefix="quorveth-shots-home-", dir=work)
    write_character(home, docked)
    s = harness.Session(name, server=False, server_address=server.address, home=home)
    s.start()
    s.extra_servers.append(server)
    return s, server


def main():
    out = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(harness.SOURCE_DIR, "docs"))
    os.makedirs(out, exist_ok=True)
    work = tempfile.mkdtemp(prefix="quorveth-shots-")
    try:
        # The map in its own frame, and a popup window.
        s, server = session("screenshots_map", False, work)
        try:
            log_in_and_play(s, server)
            map_window = wait_for(lambda: window_named(s, "Quorveth Map"), 30, "the map frame")
            settled(s, map_window, out, "map.png")
            popup = open_popup(s, server)
            settled(s, popup, out, "popup.png")
        finally:
            s.close()
        # The main window with every panel, the map docked; the channel tabs cut from its top.
        s, server = session("screenshots_main", True, work)
        try:
            log_in_and_play(s, server)
            main_shot = settled(s, s.window, out, "main-window.png")
            width = harness.Screen(main_shot).width
            subprocess.run(["convert", main_shot, "-crop", f"{width}x190+0+0", "+repage",
                            os.path.join(out, "channel-tabs.png")], check=True, timeout=60)
        finally:
            s.close()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for name in ("main-window.png", "map.png", "popup.png", "channel-tabs.png"):
        print(os.path.join(out, name))


if __name__ == "__main__":
    main()
