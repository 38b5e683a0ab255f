// Texts and buttons of the confirmation dialogs, and the quit and disconnect decisions.
#include "app/exit_dialogs.h"

#include "support/log.h"

namespace {
// The connection states (vesk_mw's) these decisions look at.
const int creating = 1, playing = 2;

// Fills both the lines array and line_count of a button: five lines, none echoed, an empty line
// first and then "recall" and "quit -f" twice.
#define LOGOFF_QUIT_F {{"", 0}, {"recall", 0}, {"quit -f", 0}, {"recall", 0}, {"quit -f", 0}}, 5
// An empty lines array and a count of 0, for buttons that send nothing.
#define NOTHING {}, 0
} // namespace

// Indexed by vesk_dialog_kind, so the entries must stay in the enum's order. Only the newbie quit
// dialog has needs_connection false, since its Quit button ends the program rather than sending
// anything. In the plain disconnect dialog, only the last "quit" line is echoed.
const vesk_dialog_form vesk_dialogs[vesk_dialog_count] = {
    {"Quit Quorveth?",
     "Your new character is not yet fully created.\nIf you quit now, your work may be lost.\n\nAre you sure?",
     {{"&Quit", vesk_role_ok, "vesk_newbie_quit_dialog::quit_handler()\n", NOTHING, true},
      {"&Cancel", vesk_role_cancel, nullptr, NOTHING, false}},
     2,
     false},
    {"Save and Leave Quorveth?",
     "Log off and save your character?",
     {{"&Save and Quit", vesk_role_ok, "vesk_save_quit_dialog::logoff_handler()\n", LOGOFF_QUIT_F, false},
      {"&Cancel", vesk_role_cancel, nullptr, NOTHING, false}},
     2,
     true},
    {"Logoff Warning",
     "You are currently connected to the game.\n\nLog off and save your character?",
     {{"&Logoff", vesk_role_ok, "vesk_pgm_exit_dialog::logoff_handler()\n", LOGOFF_QUIT_F, false},
      {"&Exit Program", vesk_role_no, "vesk_pgm_exit_dialog::quit_handler()\n", NOTHING, true},
      {"&Cancel", vesk_role_cancel, nullptr, NOTHING, false}},
     3,
     true},
    {"Disconnect Warning",
     "If you disconnect now, your new character may be lost!\n\nAre you sure?",
     {{"&Disconnect", vesk_role_ok, "vesk_newbie_disconnect_dialog::disconnect_handler()\n", {{"//disconnect", 0}}, 1,
       false},
      {"&Cancel", vesk_role_cancel, nullptr, NOTHING, false}},
     2,
     true},
    {"Disconnect Warning",
     "You are currently connected to the game.\n\nIf possible, you should 'recall' and 'quit'\nto log off your "
     "character instead of disconnecting.\nOtherwise, your character may be stranded in\nthe game world without you "
     "controlling it.\n\nTo try to log off the game, click the 'Logoff' button.\nIf you really just want to "
     "disconnect, click 'Disconnect'.",
     {{"&Logoff", vesk_role_ok, "vesk_disconnect_dialog::logoff_handler()\n",
       {{"", 0}, {"recall", 0}, {"quit", 0}, {"recall", 0}, {"quit", 1}}, 5, false},
      {"&Disconnect", vesk_role_no, "vesk_disconnect_dialog::disconnect_handler()\n", {{"//disconnect", 0}}, 1, false},
      {"&Cancel", vesk_role_cancel, nullptr, NOTHING, false}},
     3,
     true},
};

// Cancel buttons have a null log, no lines and exit_program false, so this does nothing for them.
// The shutdown is requested only after every line has been handed to send_command.
void vesk_run_dialog_button(const vesk_dialog_button &button, vesk_dialog_actions &actions) {
  if (button.log && vesk_debug_level > 1)
    format_message("%s", button.log);
  for (int i = 0; i < button.line_count; i++)
    actions.send_command(button.lines[i].text, button.lines[i].echo);
  if (button.exit_program)
    actions.system_shutdown_handler();
}

// Example: connected while playing (state 2) sends "quit -check" and then raises the program-exit
// dialog. Connected while creating (state 1) raises the newbie quit dialog and sends nothing. Not
// connected, or connected in any other state, exits at once.
vesk_exit_step vesk_verify_program_exit(bool connected, int connection_state) {
  if (vesk_debug_level > 1)
    format_message("vesk_mw::verify_program_exit()\n");
  vesk_exit_step step;
  if (connected && connection_state == creating) {
    if (vesk_debug_level > 1)
      format_message("vesk_mw::verify_program_exit() - raising dialog for newbie create mode\n");
    step.dialog = vesk_newbie_quit;
  } else if (connected && connection_state == playing) {
    step.send = "quit -check";
    step.dialog = vesk_pgm_exit;
  } else {
    step.exit_now = true;
  }
  return step;
}

// Decides like vesk_verify_program_exit, except that while playing it raises the save-and-quit
// dialog and sends nothing first.
vesk_exit_step vesk_menu_file_save_and_quit(bool connected, int connection_state) {
  if (vesk_debug_level > 1)
    format_message("vesk_mw::menu_file_save_and_quit()\n");
  vesk_exit_step step;
  if (connected && connection_state == creating)
    step.dialog = vesk_newbie_quit;
  else if (connected && connection_state == playing)
    step.dialog = vesk_save_quit;
  else
    step.exit_now = true;
  return step;
}

// Not connected only shows a message. While creating or playing it asks first, with a separate
// dialog for each. Connected in any other state sends "//disconnect" at once without asking.
vesk_exit_step vesk_menu_file_disconnect(bool connected, int connection_state) {
  vesk_exit_step step;
  if (!connected) {
    step.message = "\nYou are not connected to the server.\n";
  } else if (connection_state == creating || connection_state == playing) {
    if (vesk_debug_level > 1)
      format_message("vesk_mw::verify_disconnect\n");
    step.dialog = connection_state == creating ? vesk_newbie_disconnect : vesk_disconnect;
  } else {
    step.send = "//disconnect";
  }
  return step;
}
