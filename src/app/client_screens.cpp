// The local screens of the client's own commands: the command list, the keyboard help, the
// version text, the debug log's status, written into the main display's interpreter.
#include "app/client_screens.h"

#include "net/connection.h"
#include "support/log.h"
#include "text/ansi_interpreter.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

const int bright = 1, normal = 0;
const int yellow = 0x33, white = 0x37;

// A decimal number as the C library reads it, held to the range of an int; 0 for a non-number.
int decimal_value(const char *text) {
  // A null text counts as a non-number and gives 0.
  if (!text)
    return 0;
  // strtol skips leading white space, takes a sign and stops at the first non-digit: "3x" gives 3,
  // "abc" gives 0. Values outside the long range come back at its limits, and the two checks below
  // narrow them to an int.
  long value = std::strtol(text, nullptr, 10);
  if (value > INT_MAX)
    return INT_MAX;
  if (value < INT_MIN)
    return INT_MIN;
  return (int)value;
}

void write_lines(vesk_ansi_interpreter &out, const char *const *lines, int count) {
  // Each string carries its own leading newline, so the lines are written back to back with no
  // separator between them.
  for (int i = 0; i < count; i++)
    out.output_text(lines[i]);
}

void write_separator(vesk_ansi_interpreter &out) {
  // The separator ends by setting normal white, not by resetting attributes, so the text after it
  // is in that colour.
  out.set_color(bright, yellow);
  out.output_text(vesk_separator_line);
  out.set_color(normal, white);
}

} // namespace

const char *const vesk_separator_line = "\n=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=";

const char *const vesk_command_list_lines[] = {
    "\n",
    "\nQuorveth Client Commands -------------------------------",
    "\n//commands               - this help screen",
    "\n//help                   - show keyboard shortcuts",
    "\n//version                - show client/server versions",
    "\n//break                  - send TTY *break*",
    "\n//history                - show recent client history",
    "\n//ping                   - check/update ping time",
    "\n//debug                  - display/change debug level",
    "\n//debugfile              - change name of debug file",
    "\n//cclear                 - quick clear of channel windows",
    "\n//clear                  - quick clear of all backscroll",
    "\n//quit                   - quick program exit",
    "\n//disconnect             - quick disconnect",
    "\n//certificate            - the server's key (forget: drop the stored one)",
    "\n",
    "\nCommands Used While Disconnected -----------------------",
    "\nconnect <port>           - connect on a specified port",
    "\nquit                     - quick program exit",
    "\n",
};
// The count comes from the array's size, so adding a line to the list needs no other change.
const int vesk_command_list_line_count = (int)(sizeof vesk_command_list_lines / sizeof vesk_command_list_lines[0]);

const char *const vesk_keyboard_help_lines[] = {
    "\nPgUp/PgDn         - lock and scroll the screen (any other key to unlock)",
    "\nEscape            - erase current line",
    "\nControl C         - (break) erase current line and stop all aliases",
    "\nControl \\         - (abort) erase current line and stop all aliases",
    "\nControl K         - erase/kill current line",
    "\nControl M         - toggle automap window",
    "\nControl P         - toggle hitpoint display bar",
    "\nControl S         - freeze screen scrolling",
    "\nControl Z         - freeze screen scrolling",
    "\nControl Q         - unfreeze screen scrolling",
    "\nControl alone     - stop speaking incoming text",
    "\nControl F         - find text in the scrollback: Enter/F3 older, Shift newer,",
    "\n                    Escape closes",
    "\nControl -         - decrease font size",
    "\nControl +         - increase font size",
    "\nControl [         - decrease automap size",
    "\nControl ]         - increase automap size",
    "\nControl {         - decrease input window size",
    "\nControl }         - increase input window size",
    "\nControl-Shift Up  - taller channel window",
    "\nControl-Shift Dn  - lower channel window",
    "\nControl Tab       - keyboard to the game text, then on through the panels",
    "\nControl-Shift Tab - keyboard back through the panels",
    "\nArrows            - in a panel: to its next or previous button or tab",
    "\nSpace/Enter       - in a panel: press the button or tab",
    "\nEscape or typing  - in a panel: back to the input line (typing goes there)",
    "\nControl 1-9       - quick open/close of popup windows",
    "\nControl-Shift 1-9 - quick enable/disable of various features",
};
const int vesk_keyboard_help_line_count = (int)(sizeof vesk_keyboard_help_lines / sizeof vesk_keyboard_help_lines[0]);

void vesk_write_command_list(vesk_ansi_interpreter &out) {
  // Attributes are reset first. Unlike the other screens, the list has no separator lines around
  // it.
  out.reset_attributes();
  write_lines(out, vesk_command_list_lines, vesk_command_list_line_count);
}

void vesk_write_keyboard_help(vesk_ansi_interpreter &out, bool playing) {
  out.output_text("\n");
  write_separator(out);
  out.output_text("\nKeyboard controls you can use with this client:");
  out.output_text("\n");
  write_lines(out, vesk_keyboard_help_lines, vesk_keyboard_help_line_count);
  // Function keys trigger the server's aliases, so they are only worth listing in play.
  if (playing)
    out.output_text("\nF1-F12            - trigger aliases 'f01' through 'f12'");
  // The F1-F12 line, written only in play, sits just before this one.
  out.output_text("\nUp/Down           - look through previous commands");
  write_separator(out);
  out.output_text("\n");
}

void vesk_write_version_text(vesk_ansi_interpreter &out, const char *launcher_version, const char *config_directory) {
  out.output_text("\n");
  write_separator(out);
  out.output_text("\nQuorveth Client Version: ");
  out.output_text(vesk_client_version);
  // The launcher line is left out when the version is null or empty. A null config directory
  // prints as empty.
  if (launcher_version && launcher_version[0]) {
    out.output_text("\nLauncher Version:          ");
    out.output_text(launcher_version);
  }
  out.output_text("\nClient config directory:   ");
  out.output_text(config_directory ? config_directory : "");
  out.output_text("\n");
  write_separator(out);
  out.output_text("\n");
}

void vesk_write_ingame_help_unavailable(vesk_ansi_interpreter &out, bool connected) {
  out.output_text("\n");
  write_separator(out);
  out.output_text("\n");
  // connected is true here only when the player is not yet logged in, since show_ingame_help sends
  // the server's help in play.
  out.output_text(connected ? "\nSorry, but in-game help isn't available until after you have logged in."
                            : "\nYou must be connected to the server to view the in-game help.");
  out.output_text("\n(The on-line help is the same, you could try there instead.)");
  out.output_text("\n");
  write_separator(out);
  out.output_text("\n");
}

// ---- the debug log commands ----

void vesk_write_debug_status(vesk_ansi_interpreter &out) {
  // When the log file could not be opened, the failure and its name are shown and the level is
  // not.
  const char *name = vesk_client_get_debug_logfile_name();
  out.output_text("\n");
  if (vesk_client_debug_logfile_open_failed()) {
    out.output_text("\n");
    out.output_text("Debug logging is currently DISABLED - unable to open debug file.\n");
    out.output_text("The failed filename is:  ");
    out.output_text(name ? name : "");
    out.output_text("\n");
    out.output_text("\n");
    return;
  }
  char line[64];
  // The fixed text takes about 33 bytes and an int at most 11 more, so 64 bytes hold the line.
  std::snprintf(line, sizeof line, "The current debug level is:     %d\n", vesk_debug_level);
  out.output_text(line);
  out.output_text("The current debug filename is:  ");
  out.output_text(name ? name : "");
  out.output_text("\n");
}

void vesk_debuglevel_command(vesk_ansi_interpreter &out, const char *argument) {
  if (!argument) {
    vesk_write_debug_status(out);
    out.output_text("\n");
    out.output_text("To change the debug level, you must give a number between 0 and 3.\n");
    out.output_text("\n");
    return;
  }
  int old_level = vesk_debug_level;
  // Whatever decimal_value makes of the argument becomes the level, so a non-number sets 0.
  // Example: at level 0, "2" writes "Debug level changed from 0 to 2."
  vesk_debug_level = decimal_value(argument);
  char line[96];
  std::snprintf(line, sizeof line, "Debug level changed from %d to %d.\n", old_level, vesk_debug_level);
  out.output_text("\n");
  out.output_text(line);
  out.output_text("\n");
}

const char *vesk_change_debug_logfile(const char *name) {
  // The old name is copied so it can be restored if the new one fails.
  vesk_fixed_text old_name;
  const char *current = vesk_client_get_debug_logfile_name();
  if (current)
    old_name.set(current);
  if (vesk_client_debug_logfile_is_open())
    vesk_client_debug_logfile_close();
  vesk_client_set_debug_logfile_name(name);
  // Success is judged by whether the log is open after the name is set. On failure the old name is
  // tried again, unless there was none. One of four messages results.
  if (vesk_client_debug_logfile_is_open())
    return "Debug logfile changed.\n";
  if (old_name.length == 0)
    return "Unable to open logfile.  Please try again with a different name/path.\n";
  vesk_client_set_debug_logfile_name(old_name.c_str());
  if (vesk_client_debug_logfile_is_open())
    return "Unable to open new logfile, old logfile not changed.\n";
  return "Unable to open new logfile, and could not re-open old logfile.  No logfile currently set.\n";
}

void vesk_debugfilename_command(vesk_ansi_interpreter &out, const char *argument) {
  if (!argument) {
    vesk_write_debug_status(out);
    out.output_text("\n");
    out.output_text("You must give a filename to change the debug file.\n");
    out.output_text("\n");
    return;
  }
  // The name is the second word; the rest of the line is not part of it.
  vesk_fixed_text name;
  // Only the first word is taken. Example: "a.log extra" gives a.log. An argument that starts with
  // a blank gives an empty name.
  for (const char *p = argument; *p && *p != ' ' && *p != '\t' && *p != '\n'; p++)
    name.append_char(*p);
  const char *message = vesk_change_debug_logfile(name.c_str());
  out.output_text("\n");
  out.output_text(message);
  out.output_text("\n");
}
