// vesk_command_runner: the main window's side of the client's own "//" commands: the local echo of
// a sent line, running a matched command, and the help screens written into the main display
// (also the Help menu's: Keyboard Shortcuts, About, Basic Commands and More Commands).
#pragma once

class vesk_mw;

class vesk_command_runner {
public:
  explicit vesk_command_runner(vesk_mw &owner) : mw(owner) {}

  // True when text was one of the client's own commands (then it has run).
  bool run(const char *text);
  void echo_command(const char *text);
  void show_command_list();
  void show_keyboard_help();
  void show_version_text();
  // Basic Commands (0) and More Commands (1): the server's help while playing.
  void show_ingame_help(int more_commands);

private:
  vesk_mw &mw;
};
