// Saving a display's scrollback to a file, as HTML with colour classes or as plain text. Both
// are streamed run by run from the display's render list through the ASCII transliteration.
#pragma once

#include <cstdio>

#include "support/fixed_text.h"

class vesk_ansi_interpreter;

enum vesk_log_format { vesk_log_format_html = 0, vesk_log_format_text = 1 };

// The outcome of a save, for the line the player is shown. A file is replaced whole or not at
// all (vesk_log_not_saved); only a device or pipe is written directly and may take part of the
// log before failing (vesk_log_write_failed).
enum vesk_log_outcome {
  vesk_log_saved = 1,
  vesk_log_open_failed = 0,
  vesk_log_write_failed = -1,
  vesk_log_not_saved = -2
};

// The HTML class of a run's colour code and style ("white", "bred", "dcyan", ...); "bogus", and
// a log line at level above 1, for a code outside the table.
const char *render_get_html_color(int color_code, int style);

// Writers of an open file. Every run is written whole, however long. They close the display's
// pending run first. True when the file took every byte.
bool write_text_log(vesk_ansi_interpreter &display, FILE *file);
// time_text is the ctime() form of the time (it ends with a newline) for the title.
bool write_html_log(vesk_ansi_interpreter &display, FILE *file, const char *time_text);

// Writes the log in the format to a temporary file beside path and renames it over path once it
// is whole and closed, so a full disk leaves an older file as it was and no new file at all.
vesk_log_outcome vesk_save_log(vesk_ansi_interpreter &display, const char *path, vesk_log_format format);
// What the display says about that outcome.
void vesk_log_save_message(vesk_log_outcome outcome, const char *path, vesk_log_format format,
                           vesk_fixed_text &message);
