// The main window's side of saving the log: the chosen file and format in, the scrollback out,
// and the line that tells the player where it went or why it did not.
#include "app/wx/main_window.h"

#include "text/log_export.h"
#include "text/wx/ansi_display.h"

bool vesk_mw::save_log_to(const char *path, bool plain_text) {
  vesk_log_format format = plain_text ? vesk_log_format_text : vesk_log_format_html;
  // The log is written before the report, so the report is not in it.
  vesk_log_outcome outcome = vesk_save_log(main_display->interpreter, path, format);
  vesk_fixed_text message;
  vesk_log_save_message(outcome, path, format, message);
  // No output reset: it would cut a tag that is half received into text on the screen.
  show_local_text(message.c_str());
  main_display->refresh_all();
  return outcome == vesk_log_saved;
}
