// The log export: class choice, the style sheet of the "default" scheme, entity escaping, and
// runs written in slices so that none is cut.
#include "text/log_export.h"

#include "config/settings_file.h"
#include "support/log.h"
#include "text/ansi_interpreter.h"
#include "text/ascii_transliteration.h"
#include "text/render_list.h"
#include "text/text_attributes.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/stat.h>

namespace {

// Bytes of run text transliterated at once: even at five ASCII bytes per byte the result fits
// one 6000-byte text, so nothing is cut.
const int slice_bytes = 1000;

// Calls fn(ascii, length) for the transliterated text of every piece of the current run.
template <typename F> void for_each_ascii_slice(vesk_render_list::reader &reader, F fn) {
  const char *piece;
  int n;
  vesk_fixed_text ascii;
  while (reader.next_piece(&piece, &n)) {
    while (n > 0) {
      int k = n < slice_bytes ? n : slice_bytes;
      // Never between a lead byte and its continuation bytes.
      int back = 0;
      while (k < n && back < 3 && ((unsigned char)piece[k] & 0xC0) == 0x80 && k > 1)
        k--, back++;
      ascii.clear();
      utf8_to_ascii(piece, k, ascii);
      fn(ascii.c_str(), ascii.length);
      piece += k;
      n -= k;
    }
  }
}

void close_pending_run(vesk_ansi_interpreter &display) {
  if (display.has_pending_text())
    display.rerender_flush();
}

void write_escaped(FILE *file, const char *text, int length) {
  int from = 0;
  for (int i = 0; i < length; i++) {
    const char *entity = text[i] == '<' ? "&lt;" : text[i] == '>' ? "&gt;" : text[i] == '&' ? "&amp;" : nullptr;
    if (!entity)
      continue;
    std::fwrite(text + from, 1, (size_t)(i - from), file);
    std::fputs(entity, file);
    from = i + 1;
  }
  std::fwrite(text + from, 1, (size_t)(length - from), file);
}

bool finished(FILE *file) { return std::fflush(file) == 0 && !std::ferror(file); }

} // namespace

const char *render_get_html_color(int color_code, int style) {
  static const char *const names[7][3] = {
      {"white", "bwhite", "dwhite"},   {"red", "bred", "dred"},    {"green", "bgreen", "dgreen"},
      {"yellow", "byellow", "dyellow"}, {"blue", "bblue", "dblue"}, {"purple", "bpurple", "dpurple"},
      {"cyan", "bcyan", "dcyan"},
  };
  int row;
  if (color_code == VESK_CODE_DEFAULT || color_code == VESK_CODE_WHITE)
    row = 0;
  else if (color_code >= VESK_CODE_RED && color_code <= VESK_CODE_CYAN)
    row = color_code - VESK_CODE_RED + 1;
  else {
    if (vesk_debug_level > 1)
      format_message("error in render_get_html_color() - bad color '%d'?\n", color_code);
    return "bogus";
  }
  // Bright takes precedence over dim; blink and reverse use the normal column.
  int column = style == VESK_STYLE_BRIGHT ? 1 : style == VESK_STYLE_DIM ? 2 : 0;
  return names[row][column];
}

bool write_text_log(vesk_ansi_interpreter &display, FILE *file) {
  close_pending_run(display);
  vesk_render_list::reader reader(display.get_render_list());
  vesk_render_run run;
  while (reader.next_run(&run))
    for_each_ascii_slice(reader, [&](const char *text, int length) { std::fwrite(text, 1, (size_t)length, file); });
  return finished(file);
}

bool write_html_log(vesk_ansi_interpreter &display, FILE *file, const char *time_text) {
  close_pending_run(display);
  std::fputs("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n", file);
  std::fprintf(file, "<html>\n<head>\n<title>Quorveth Logfile - %s</title>\n", time_text ? time_text : "");
  std::fputs("<meta http-equiv=\"Content-Type\" content=\"text/html;charset=utf-8\" >\n", file);
  std::fputs("<style type=\"text/css\">\n", file);
  std::fputs("body     {background-color:#000000}\n", file);
  // The colours of the "default" scheme, whatever scheme the screen uses.
  static const char *const classes[21] = {
      ".dwhite  ", ".white   ", ".bwhite  ", ".dred    ", ".red     ", ".bred    ", ".dyellow ",
      ".yellow  ", ".byellow ", ".dgreen  ", ".green   ", ".bgreen  ", ".dcyan   ", ".cyan    ",
      ".bcyan   ", ".dblue   ", ".blue    ", ".bblue   ", ".dpurple ", ".purple  ", ".bpurple ",
  };
  const vesk_color_scheme &scheme = vesk_color_schemes[0];
  for (int i = 0; i < 21; i++) {
    const vesk_color &c = scheme.colors[i];
    std::fprintf(file, "%s{color:%06x}\n", classes[i], (unsigned)((c.red & 255) << 16 | (c.green & 255) << 8 | (c.blue & 255)));
  }
  std::fputs("</style>\n</head>\n<body><pre><tt>\n", file);
  vesk_render_list::reader reader(display.get_render_list());
  vesk_render_run run;
  while (reader.next_run(&run)) {
    std::fprintf(file, "<span class=\"%s\">", render_get_html_color(run.color_code, run.style));
    for_each_ascii_slice(reader, [&](const char *text, int length) { write_escaped(file, text, length); });
    std::fputs("</span>", file);
  }
  std::fputs("\n</tt></pre></body>\n</html>\n", file);
  return finished(file);
}

vesk_log_outcome vesk_save_log(vesk_ansi_interpreter &display, const char *path, vesk_log_format format) {
  if (!path || !*path)
    return vesk_log_open_failed;
  struct stat st;
  bool exists = stat(path, &st) == 0;
  // A device or pipe holds nothing to lose, and renaming over it would put a file in its place.
  bool replace = !exists || S_ISREG(st.st_mode);
  FILE *file = nullptr;
  vesk_replacement_file out;
  if (replace) {
    // Through a link, the file it names is replaced and the link stays.
    char resolved[PATH_MAX];
    const char *target = exists && realpath(path, resolved) ? resolved : path;
    // A new file gets the permissions any new file would; a replaced one keeps its own.
    if (out.open(target, exists ? 0600 : 0666)) {
      file = out.file();
      if (exists)
        fchmod(fileno(file), st.st_mode & 07777);
    }
  } else {
    file = std::fopen(path, "wb");
  }
  if (!file)
    return vesk_log_open_failed;
  bool ok;
  if (format == vesk_log_format_text) {
    ok = write_text_log(display, file);
  } else {
    std::time_t now = std::time(nullptr);
    char time_text[64];
    // ctime's form, newline included, without ctime's shared buffer.
    if (!ctime_r(&now, time_text))
      time_text[0] = 0;
    ok = write_html_log(display, file, time_text);
  }
  if (replace) {
    // A full disk may show only when the last buffer is written out at the close.
    if (ok)
      ok = out.commit();
    else
      out.abandon();
  } else if (std::fclose(file) != 0) {
    ok = false;
  }
  if (!ok && vesk_debug_level > 0)
    format_message("Error in save_logfile(), writing '%s' failed.\n", path);
  if (ok)
    return vesk_log_saved;
  return replace ? vesk_log_not_saved : vesk_log_write_failed;
}

void vesk_log_save_message(vesk_log_outcome outcome, const char *path, vesk_log_format format,
                           vesk_fixed_text &message) {
  message.clear();
  switch (outcome) {
  case vesk_log_open_failed:
    message.append("\n\nError - unable to open file '");
    message.append(path ? path : "");
    message.append("'.\nLogfile was not saved!\n\n");
    break;
  case vesk_log_write_failed:
    message.append("\n\nError - unable to write the whole log to file '");
    message.append(path ? path : "");
    message.append("'.\nLogfile was not saved completely!\n\n");
    break;
  case vesk_log_not_saved:
    message.append("\n\nError - unable to write the whole log to file '");
    message.append(path ? path : "");
    message.append("'.\nLogfile was not saved; a file of that name is as it was.\n\n");
    break;
  case vesk_log_saved:
    message.append(format == vesk_log_format_text ? "\n\nPlain text log saved to file '" : "\n\nHTML log saved to file '");
    message.append(path ? path : "");
    message.append("'.\n\n");
    break;
  }
}
