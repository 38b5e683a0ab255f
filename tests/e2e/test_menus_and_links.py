"""End-to-end tests of the menus, the confirmation dialogs and links in the text, driven by keyboard
and mouse as a player would: a Preferences item toggled from the keyboard reaches the character
file, the close box while playing asks before logging off, and a click on a link starts the browser."""

import os
import re
import shutil
import stat
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Session, wait_for  # noqa: E402


def recording_browser():
    """A folder holding a "firefox" that appends its arguments to a file; (folder, record path)."""
    folder = tempfile.mkdtemp(prefix="quorveth-e2e-browser-")
    record = os.path.join(folder, "firefox-args.txt")
    path = os.path.join(folder, "firefox")
    with open(path, "w") as f:
        f.write("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + record + "'\n")
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)
    return folder, record


def read_lines(path):
    try:
        with open(path, encoding="latin-1") as f:
            return f.read().splitlines()
    except FileNotFoundError:
        return []


class MenusAndLinks(unittest.TestCase):
    def key(self, s, *keys):
        for k in keys:
            # At a person's pace: each key is handled before the next arrives.
            time.sleep(0.3)
            s.xdotool("key", k)

    def dialog(self, s, title):
        """The shown dialog with this title: its window id, after the pointer went over it."""
        def find():
            rc, out = s.xdotool("search", "--onlyvisible", "--name", "^" + re.escape(title) + "$")
            return int(out.split()[0]) if rc == 0 and out else None
        window = wait_for(find, 20, f"the '{title}' dialog")
        rc, out = s.xdotool("getwindowgeometry", window)
        self.assertEqual(rc, 0, out)
        # Keyboard focus follows the pointer (no window manager): into the dialog's middle.
        s.xdotool("mousemove", "--window", window, 20, 10)
        return window

    def open_menu(self, s, accelerator, x, what):
        """Opens a menu of the bar with Alt and its letter; waits until its items are drawn at x."""
        s.xdotool("mousemove", "--window", s.window, *s.input_point)
        self.key(s, accelerator)
        s.wait_screen(what, lambda shot: min(shot.pixel(x, 70) + shot.pixel(x, 150)) > 200, 20,
                      f"the {what} menu open")

    def save_log(self, s, path, plain_text):
        """File / Save Logfile by keyboard, the format chosen in the dialog's filter list."""
        self.open_menu(s, "alt+f", 60, "file")
        self.key(s, "s")
        window = self.dialog(s, "Save Logfile")
        rc, out = s.xdotool("getwindowgeometry", window)
        size = re.search(r"Geometry: (\d+)x(\d+)", out)
        width, height = int(size.group(1)), int(size.group(2))
        if plain_text:
            # The filter list sits in the dialog's bottom-right corner, HTML first.
            s.xdotool("mousemove", "--window", window, width - 90, height - 70, "click", 1)
            self.key(s, "Down", "Return")
        # The name field takes a whole path.
        s.xdotool("mousemove", "--window", window, width // 3, 25, "click", 1)
        self.key(s, "ctrl+a")
        s.xdotool("type", "--delay", 10, "--", path)
        self.key(s, "Return")

    def test_save_logfile_suggests_a_name_in_the_folder_used_last(self):
        server = harness.DemoServer(harness.artefact_dir("menus_log_name_server"), "server", login=True)
        home = tempfile.mkdtemp(prefix="quorveth-e2e-home-")
        folder = tempfile.mkdtemp(prefix="quorveth-e2e-logs-")
        try:
            with Session("menus_log_name", server=False, server_address=server.address, home=home) as s:
                s.log_in(server)
                self.save_log(s, os.path.join(folder, "first.html"), False)
                wait_for(lambda: os.path.exists(os.path.join(folder, "first.html")), 20, "the first log")
                # The second time only the format is chosen: the dialog offers the character's name
                # and the date, with the extension of the format, in the folder of the first.
                days = {time.strftime("%Y-%m-%d")}
                self.open_menu(s, "alt+f", 60, "file")
                self.key(s, "s")
                window = self.dialog(s, "Save Logfile")
                size = re.search(r"Geometry: (\d+)x(\d+)", s.xdotool("getwindowgeometry", window)[1])
                width, height = int(size.group(1)), int(size.group(2))
                s.xdotool("mousemove", "--window", window, width - 90, height - 70, "click", 1)
                self.key(s, "Down", "Return")
                s.xdotool("mousemove", "--window", window, width // 3, 25, "click", 1)
                self.key(s, "Return")
                days.add(time.strftime("%Y-%m-%d"))
                wanted = [os.path.join(folder, f"Aldric-{day}.txt") for day in sorted(days)]
                saved = wait_for(lambda: next((p for p in wanted if os.path.exists(p)), None), 20,
                                 f"one of {wanted}")
                self.assertIn("Welcome to the demo world, Aldric.", "\n".join(read_lines(saved)))
                self.assertEqual(sorted(os.listdir(folder)), sorted(["first.html", os.path.basename(saved)]))
                # The folder outlives the run.
                s.send_delete_window()
                self.dialog(s, "Logoff Warning")
                self.key(s, "alt+e")
                self.assertEqual(s.wait_exit(30), 0)
            self.assertIn(f"<log_folder>{folder}</log_folder>",
                          "\n".join(read_lines(os.path.join(home, ".Quorveth", "quorveth.cfg"))))
        finally:
            server.stop()
            shutil.rmtree(home, ignore_errors=True)
            shutil.rmtree(folder, ignore_errors=True)

    def close_box_while_playing(self, s, server):
        """The close box with a character in the game: the client checks with the server, then
        asks; the pointer goes over the log-off warning."""
        s.send_delete_window()
        wait_for(lambda: "quit -check" in server.lines(), 20, "'quit -check' at the server")
        self.dialog(s, "Logoff Warning")

    def unnamed_window(self, s):
        """A shown window without a title that is neither the screen nor a 1 x 1 helper."""
        rc, out = s.xdotool("search", "--onlyvisible", "--name", "^$")
        for window in out.split() if rc == 0 else []:
            size = re.search(r"Geometry: (\d+)x(\d+)", s.xdotool("getwindowgeometry", window)[1])
            if size and 1 < int(size.group(1)) < 1280:
                return int(window)
        return None

    def test_save_the_log_through_the_file_dialog(self):
        folder = tempfile.mkdtemp(prefix="quorveth-e2e-logs-")
        reader = harness.shared_reader()
        try:
            with Session("menus_save_log") as s:
                wait_for(lambda: s.server.hello_lines(), 30, "the hello line")
                s.type_line("say saved for later")
                wait_for(lambda: "say saved for later" in s.server.lines(), 20, "the line at the server")
                s.wait_screen("said", lambda shot: reader.find(shot, r"^You say 'saved for later'$"), 30,
                              "the answer on the screen")
                text_path = os.path.join(folder, "journal-café.txt")
                self.save_log(s, text_path, True)
                s.wait_screen("saved", lambda shot: reader.find(shot, r"^Plain text log saved to file '"), 30,
                              "the report of the saved log")
                text = "\n".join(read_lines(text_path))
                self.assertIn("Welcome to the Quorveth demo world.", text)
                self.assertIn("You say 'saved for later'", text)
                self.assertNotIn("<span", text)
                # The same name again, as HTML: nothing is written until the player agrees to replace it.
                self.save_log(s, text_path, False)
                question = wait_for(lambda: self.unnamed_window(s), 20, "the question before replacing")
                self.assertNotIn("<span", "\n".join(read_lines(text_path)))
                s.xdotool("mousemove", "--window", question, 20, 10)
                self.key(s, "alt+r")
                wait_for(lambda: read_lines(text_path)[:1] == ['<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01 '
                                                               'Transitional//EN">'], 20, "the HTML log")
                self.assertIn("<span", "\n".join(read_lines(text_path)))
        finally:
            shutil.rmtree(folder, ignore_errors=True)

    def test_preference_from_the_keyboard_reaches_the_character_file(self):
        server = harness.DemoServer(harness.artefact_dir("menus_preference_server"), "server", login=True)
        home = tempfile.mkdtemp(prefix="quorveth-e2e-home-")
        try:
            with Session("menus_preference", server=False, server_address=server.address, home=home) as s:
                s.log_in(server)
                # Preferences / Select Last Command (off by default) by its accelerator letters.
                self.open_menu(s, "alt+p", 100, "preferences")
                self.key(s, "l")
                # Leave through the close box and the log-off warning's "Exit Program".
                self.close_box_while_playing(s, server)
                self.key(s, "alt+e")
                self.assertEqual(s.wait_exit(30), 0)
            character = os.path.join(home, ".Quorveth", "char_configs", "Aldric.cfg")
            text = "\n".join(read_lines(character))
            self.assertIn("<cmd_pushthrough>1</cmd_pushthrough>", text)
        finally:
            server.stop()
            shutil.rmtree(home, ignore_errors=True)

    def test_close_box_while_playing_asks_and_logs_off(self):
        server = harness.DemoServer(harness.artefact_dir("menus_logoff_server"), "server", login=True)
        try:
            with Session("menus_logoff", server=False, server_address=server.address) as s:
                s.log_in(server)
                self.close_box_while_playing(s, server)
                self.assertTrue(s.alive(), "the close box must not end the game on its own")
                self.key(s, "alt+l")
                at = server.lines().index("quit -check")
                wait_for(lambda: server.lines()[at + 1:at + 4] == ["", "recall", "quit -f"], 20,
                         "the log-off lines at the server")
                # The server ends the connection; the program keeps running and says so.
                reader = harness.shared_reader()
                s.wait_screen("closed", lambda shot: reader.find(shot, r"^Connection closed by server\.$"), 30,
                              "the closed connection on the screen")
                self.assertTrue(s.alive(), "a log-off must not end the program")
        finally:
            server.stop()

    def test_a_log_off_question_left_open_goes_with_the_connection(self):
        server = harness.DemoServer(harness.artefact_dir("menus_open_question_server"), "server", login=True)
        try:
            with Session("menus_open_question", server=False, server_address=server.address) as s:
                s.log_in(server)
                self.close_box_while_playing(s, server)
                # The character leaves from the input line while the question is still open.
                s.type_line("quit")
                reader = harness.shared_reader()
                s.wait_screen("closed", lambda shot: reader.find(shot, r"^Connection closed by server\.$"), 30,
                              "the closed connection on the screen")
                # Its "Logoff" would now send "quit" offline, which ends the program.
                wait_for(lambda: s.xdotool("search", "--onlyvisible", "--name", "^Logoff Warning$")[0] != 0, 10,
                         "the question gone")
                self.assertTrue(s.alive())
        finally:
            server.stop()

    def test_close_box_while_creating_asks_before_quitting(self):
        server = harness.DemoServer(harness.artefact_dir("menus_newbie_server"), "server", login=True)
        try:
            with Session("menus_newbie", server=False, server_address=server.address) as s:
                wait_for(lambda: server.hello_lines(), 30, "the hello line")
                s.type_line("new")
                wait_for(lambda: "new" in server.lines(), 20, "'new' at the server")
                # The server's "newcreate" event arrives with its answer; the close box now asks.
                reader = harness.shared_reader()
                s.wait_screen("creating", lambda shot: reader.find(shot, r"^A new adventurer!"), 30,
                              "the new character's greeting")
                s.send_delete_window()
                self.dialog(s, "Quit Quorveth?")
                self.assertTrue(s.alive())
                self.assertNotIn("quit -check", server.lines())
                self.key(s, "alt+q")
                self.assertEqual(s.wait_exit(30), 0)
        finally:
            server.stop()

    def test_a_click_on_a_link_starts_the_browser(self):
        folder, record = recording_browser()
        env = {"PATH": folder + ":" + os.environ.get("PATH", "/usr/bin:/bin")}
        reader = harness.shared_reader()
        try:
            with Session("menus_link", client_env=env) as s:
                wait_for(lambda: s.server.hello_lines(), 30, "the hello line")
                for command, pattern, url in [
                        ("help", r"http://www\.quorveth\.net/guide", "http://www.quorveth.net/guide"),
                        ("board", r"www\.quorveth\.net/maps\?qv", "http://www.quorveth.net/maps?qv")]:
                    s.type_line(command)
                    shot, found = s.wait_screen(command, lambda shot: reader.find(shot, pattern), 30,
                                                f"the link after '{command}'")
                    k, match = found
                    area = shot.display_area()
                    # The middle of the link's third character.
                    x = area[0] + 1 + (match.start() + 2) * reader.w + reader.w // 2
                    y = reader.line_top(area, k) + reader.h // 2
                    before = len(read_lines(record))
                    s.xdotool("mousemove", x, y, "click", 1)
                    wait_for(lambda: len(read_lines(record)) > before, 30, f"the browser started for {url}")
                    self.assertEqual(read_lines(record)[before:], [url])
        finally:
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
