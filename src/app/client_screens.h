// The local screens of the client's own commands (command list, keyboard help, version, debug
// log), written as local text into the main display's interpreter.
#pragma once

class vesk_ansi_interpreter;

// The command list, the keyboard help (the F-key line only while playing) and the version text
// (without its server part). Each writes its pieces and colours into the display's interpreter.
void vesk_write_command_list(vesk_ansi_interpreter &out);
void vesk_write_keyboard_help(vesk_ansi_interpreter &out, bool playing);
void vesk_write_version_text(vesk_ansi_interpreter &out, const char *launcher_version,
                             const char *config_directory);
// The Help menu's in-game help screens when the server cannot answer them.
void vesk_write_ingame_help_unavailable(vesk_ansi_interpreter &out, bool connected);

// "//debuglevel" and "//debugfilename": act on the debug log and write what the player sees.
// `argument` is the rest of the line after the command word, or null.
void vesk_write_debug_status(vesk_ansi_interpreter &out);
void vesk_debuglevel_command(vesk_ansi_interpreter &out, const char *argument);
void vesk_debugfilename_command(vesk_ansi_interpreter &out, const char *argument);
// Switches the debug log to a new file, falling back to the old one; returns the message shown.
const char *vesk_change_debug_logfile(const char *name);

// The screens' texts, one piece per line as written.
extern const char *const vesk_separator_line;
extern const char *const vesk_command_list_lines[];
extern const int vesk_command_list_line_count;
extern const char *const vesk_keyboard_help_lines[];
extern const int vesk_keyboard_help_line_count;
