// The five confirmation dialogs that guard quitting and disconnecting while a character is in
// the game (texts, buttons, the lines each button sends), and the choice between asking and
// acting at once that File / Quit, Save and Quit, Disconnect and the close box make.
#pragma once

enum vesk_dialog_kind {
  vesk_newbie_quit = 0,
  vesk_save_quit,
  vesk_pgm_exit,
  vesk_newbie_disconnect,
  vesk_disconnect,
  vesk_dialog_count,
  vesk_no_dialog = -1,
};

// The toolkit's standard id each button carries.
enum vesk_dialog_role { vesk_role_ok, vesk_role_no, vesk_role_cancel };

struct vesk_dialog_line {
  const char *text;
  int echo;
};

struct vesk_dialog_button {
  const char *label;
  vesk_dialog_role role;
  const char *log;             // logged (level above 1) before the action; null for Cancel
  vesk_dialog_line lines[5];   // sent in order with send_command
  int line_count;
  bool exit_program;           // then the program exits
};

struct vesk_dialog_form {
  const char *title;
  const char *message;
  vesk_dialog_button buttons[3];
  int button_count;
  // Hidden when the connection ends: its buttons log off or disconnect, and offline "quit" ends
  // the program. A dialog that only asks to end the program may stay.
  bool needs_connection;
};

extern const vesk_dialog_form vesk_dialogs[vesk_dialog_count];

// What a button does, done through the main window.
class vesk_dialog_actions {
public:
  virtual ~vesk_dialog_actions() = default;
  virtual void send_command(const char *text, int echo) = 0;
  virtual void system_shutdown_handler() = 0;
};

// Logs the button's name, sends its lines, exits when it says so. Cancel does nothing here.
void vesk_run_dialog_button(const vesk_dialog_button &button, vesk_dialog_actions &actions);

// What a quit or disconnect request leads to.
struct vesk_exit_step {
  int dialog = vesk_no_dialog;     // show this dialog
  const char *send = nullptr;      // send this line (echo 0) first
  bool exit_now = false;           // request the program exit at once
  const char *message = nullptr;   // show this text instead
};

// The close box and File / Quit.
vesk_exit_step vesk_verify_program_exit(bool connected, int connection_state);
// File / Save and Quit.
vesk_exit_step vesk_menu_file_save_and_quit(bool connected, int connection_state);
// File / Disconnect (asks only while a character is being created or played).
vesk_exit_step vesk_menu_file_disconnect(bool connected, int connection_state);
