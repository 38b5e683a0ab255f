// The client's own "//" commands run: the local echo of a sent line, a matched command's action,
// and the help screens written into the main display.
#include "app/wx/command_runner.h"

#include "app/client_screens.h"
#include "app/wx/app.h"
#include "app/wx/main_window.h"
#include "app/wx/panel_set.h"
#include "net/client_commands.h"

#include "config/settings.h"
#include "input/wx/line_edit.h"
#include "support/config_directory.h"
#include "support/random.h"
#include "text/wx/ansi_display.h"
#include "text/wx/textctrl.h"

#include <cstring>

namespace {
// set_color takes this first and a colour second: bright yellow for the ">" and "<" markers,
// bright white for the dashed line.
const int bright = 1;
const int yellow = 0x33, white = 0x37;
// Written under the echo only when the command separator setting is on and the text is not empty.
// It starts with its own newline, so it sits on the line after the "<".
const char *const dashed_line = "\n-------------------------------------------------------------------------";
} // namespace

void vesk_command_runner::echo_command(const char *text) {
  vesk_ansi_display *d = mw.panels.main_display;
  // An empty line is echoed as "><" alone, with no blank line above and no dashed line below.
  bool separated = vesk_config::get_cmd_separator() && text[0];
  // The echo is the player's own: a screen reader announcing arrived text skips it.
  const int64_t before_echo = d->textctrl ? d->textctrl->arrivals_mark() : -1;
  // The reset comes before the first newline, so no colour left by the server carries into the
  // echo; the resets around the player's text keep the markers' yellow out of it.
  d->reset_attributes();
  d->output_text("\n");
  if (separated)
    d->output_text("\n");
  d->set_color(bright, yellow);
  d->output_text(">");
  d->reset_attributes();
  d->output_text(text);
  d->set_color(bright, yellow);
  d->output_text("<");
  if (separated) {
    d->set_color(bright, white);
    d->output_text(dashed_line);
  }
  d->reset_attributes();
  // The skip covers everything written since before_echo, newlines, markers and dashed line
  // included. With no text control the mark stays -1 and no skip is asked for.
  d->refresh_all();
  if (d->textctrl)
    d->textctrl->arrivals_skip_since(before_echo);
}

// Returns false only when nothing matched. Cases that return at once refresh on their own or work
// outside the main display; every case that breaks shares the one refresh at the end.
bool vesk_command_runner::run(const char *text) {
  // The matcher is told whether the connection is in the playing state.
  vesk_command_match match = vesk_match_client_command(text, mw.connection_state == playing);
  const char *argument = match.argument;
  vesk_ansi_interpreter &out = mw.panels.main_display->interpreter;
  switch (match.command) {
  case vesk_cmd_none:
    return false;
  case vesk_cmd_commands:
    show_command_list();
    return true;
  case vesk_cmd_help:
    show_keyboard_help();
    return true;
  case vesk_cmd_version:
    show_version_text();
    return true;
  case vesk_cmd_break:
    // After the send, the main display's text is told to follow if it is not already doing so.
    mw.send_line("\x03");
    mw.panels.main_display->text.follow_if_not();
    return true;
  case vesk_cmd_history:
    mw.panels.input_window->list_history();
    return true;
  case vesk_cmd_quit:
    mw.system_shutdown_handler();
    return true;
  case vesk_cmd_disconnect:
    mw.handle_disconnect("Disconnecting.");
    return true;
  case vesk_cmd_ping:
    mw.ping_step();
    return true;
  case vesk_cmd_clear:
    // Clearing writes through the interpreter, so the refresh after the switch is what shows the
    // emptied display.
    out.clear();
    break;
  case vesk_cmd_chanclear:
    mw.panels.channel_clear_all();
    break;
  case vesk_cmd_echo:
    // The echoed text starts on a new line; with no argument only that newline is shown.
    mw.show_local_text("\n");
    if (argument)
      mw.show_local_text(argument);
    break;
  case vesk_cmd_debuglevel:
    // Like every screen but the command list: no leftover server colour, and at the end.
    mw.reset_output_state();
    vesk_debuglevel_command(out, argument);
    break;
  case vesk_cmd_debugfilename:
    mw.reset_output_state();
    vesk_debugfilename_command(out, argument);
    break;
  case vesk_cmd_debugfill:
    out.debug_fill(vesk_main_random);
    break;
  case vesk_cmd_icons:
  case vesk_cmd_soundtest: {
    // Lets the player try the status icons and the sounds without the server.
    const char *payload = argument ? argument : "";
    // A missing argument becomes an empty payload of length 0, so this path never hands the
    // tagged-data code a null pointer. The command picks the tag name: "icons" for the icons
    // command and "sound" for the sound test.
    mw.process_tagged_data(match.command == vesk_cmd_icons ? "icons" : "sound", payload, (int)std::strlen(payload));
    break;
  }
  case vesk_cmd_certificate:
    mw.server_identity.certificate_command(argument);
    return true;
  }
  mw.panels.main_display->refresh_all();
  return true;
}

// The only screen written without reset_output_state first, so it lands over whatever colour the
// display has.
void vesk_command_runner::show_command_list() {
  vesk_write_command_list(mw.panels.main_display->interpreter);
  mw.panels.main_display->refresh_all();
}

void vesk_command_runner::show_keyboard_help() {
  mw.reset_output_state();
  vesk_write_keyboard_help(mw.panels.main_display->interpreter, mw.connection_state == playing);
  mw.panels.main_display->refresh_all();
}

void vesk_command_runner::show_version_text() {
  mw.reset_output_state();
  // The local part comes first. The server is asked only with a live connection in the playing
  // state; in every other case the player is told the server's version cannot be had.
  vesk_write_version_text(mw.panels.main_display->interpreter, vesk_launcher_version, vesk_client_get_config_directory());
  // The server's version arrives as ordinary text.
  if (mw.connection.is_connected() && mw.connection_state == playing)
    mw.send_line("version");
  else
    mw.show_local_text("\nUnable to retrieve server version.");
  mw.panels.main_display->refresh_all();
}

// A nonzero more_commands sends "help me" and zero sends "help". Offline, or connected but not yet
// playing, a local screen is written instead and told whether a connection exists, so it can tell
// the two cases apart.
void vesk_command_runner::show_ingame_help(int more_commands) {
  bool connected = mw.connection.is_connected();
  if (connected && mw.connection_state == playing) {
    mw.send_line(more_commands ? "help me" : "help");
    return;
  }
  mw.reset_output_state();
  vesk_write_ingame_help_unavailable(mw.panels.main_display->interpreter, connected);
  mw.panels.main_display->refresh_all();
}
