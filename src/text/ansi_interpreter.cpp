// The ANSI interpreter: byte state machine, SGR parameters and colour schemes, render runs,
// rebuilding the text control, and the output line buffer.
#include "text/ansi_interpreter.h"

#include <cstdio>
#include <cstring>
#include <string>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "drawing/bitmap.h"
#include "support/log.h"
#include "support/random.h"
#include "text/text_buffer.h"

bool vesk_line_complete_guard = false;

namespace {

bool diagnostics() { return vesk_debug_level > 1; }

// What the text state does with each byte.
enum { kind_keep = 0, kind_dot, kind_newline, kind_escape, kind_drop };

struct kinds {
  unsigned char of[256];
  kinds() {
    for (int c = 0; c < 256; c++)
      of[c] = c >= 128 ? kind_dot : (c >= 28 && c <= 126) ? kind_keep : kind_drop;
    of[(unsigned char)'\t'] = kind_keep;
    of[(unsigned char)'\n'] = kind_newline;
    of[27] = kind_escape;
  }
};
const kinds byte_kinds;

// Copies the bytes from p on (at most n) that the text state keeps as they are (tab and 28 to
// 126) to dst, and returns how many. Copying while scanning keeps short runs cheap.
int copy_kept(char *dst, const unsigned char *p, int n) {
  int i = 0;
#ifdef __SSE2__
  const __m128i low = _mm_set1_epi8(28), tab = _mm_set1_epi8(9), del = _mm_set1_epi8(127);
  for (; i + 16 <= n; i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i), v); // within the n bytes dst has room for
    __m128i below = _mm_cmplt_epi8(v, low); // signed compare: bytes above 127 count as below
    __m128i other = _mm_or_si128(_mm_andnot_si128(_mm_cmpeq_epi8(v, tab), below), _mm_cmpeq_epi8(v, del));
    int mask = _mm_movemask_epi8(other);
    if (mask)
      return i + __builtin_ctz((unsigned)mask);
  }
#endif
  for (; i < n && byte_kinds.of[p[i]] == kind_keep; i++)
    dst[i] = (char)p[i];
  return i;
}

} // namespace

vesk_ansi_interpreter::vesk_ansi_interpreter(vesk_text_buffer &t, bool lines) : text(t), processes_lines(lines) {
  reset_attributes();
}

// ---- the byte state machine ----

void vesk_ansi_interpreter::process_text_data(const char *bytes, int length) {
  if (!bytes || length <= 0)
    return;
  text_received = true;
  // Shown bytes gather in out_text across lines and colour sequences, and go on only when it is
  // full, when the colour really changes (set_attributes flushes) or at the end: a flood's lines
  // reach the render list and the control a few thousand bytes at a time, not line by line. The
  // count stays in a local while bytes are copied; out_length holds it around calls that may flush.
  char *out = out_text;
  int n = out_length;
  int i = 0;
  while (i < length) {
    if (parser_state != state_escape) {
      if (colour_pending) {
        int kind = byte_kinds.of[(unsigned char)bytes[i]];
        if (kind != kind_escape && kind != kind_drop) {
          out_length = n;
          process_ansi_color();
          n = out_length;
        }
      }
      // The common case first: bytes shown as they are go straight into the buffer.
      int room = output_buffer_size - n;
      int k = copy_kept(out + n, reinterpret_cast<const unsigned char *>(bytes) + i, length - i < room ? length - i : room);
      n += k;
      i += k;
      if (n == output_buffer_size) {
        out_length = n;
        flush_output();
        n = 0;
        continue;
      }
      if (i >= length)
        break;
      unsigned char c = (unsigned char)bytes[i++];
      switch (byte_kinds.of[c]) {
      case kind_escape: {
        // A whole colour sequence in this call (digits, maybe a ";" list, then "m") is read at
        // once; anything else (a sequence cut by the read, another final byte, ":", a private
        // marker, a list past the bound) goes through the states byte by byte, to the same end.
        int j = i;
        if (j < length && bytes[j] == '[') {
          unsigned value = 0;
          int count = 0;
          for (j++; j < length; j++) {
            unsigned digit = (unsigned)(unsigned char)bytes[j] - (unsigned)'0';
            if (digit <= 9) {
              value = value * 16u + digit;
            } else if (bytes[j] == ';' && count < max_parameters - 1) {
              parameters[count++] = (int)value;
              value = 0;
            } else {
              break;
            }
          }
          if (j < length && bytes[j] == 'm') {
            escape_state = escape_parameters;
            parameter = (int)value;
            i = j + 1;
            if (count == 0) {
              take_ansi_code(parameter);
            } else {
              parameters[count++] = parameter;
              parameter_count = count;
              subparameter_mask = 0;
              take_parameters();
            }
            break;
          }
        }
        begin_escape();
        break;
      }
      case kind_newline:
        out[n++] = '\n';
        out_length = n;
        if (n == output_buffer_size)
          flush_output();
        process_ansi_color();
        n = out_length;
        break;
      case kind_dot:
        out[n++] = '.';
        if (n == output_buffer_size) {
          out_length = n;
          flush_output();
          n = 0;
        }
        break;
      default: // other controls, carriage return and 127 are dropped
        break;
      }
      continue;
    }
    unsigned char c = (unsigned char)bytes[i++];
    if (escape_state == escape_start) {
      if (c == '[') {
        escape_state = escape_parameters;
        continue;
      }
      parser_state = state_text;
      if (c == 'c') {
        out_length = n;
        flush_output();
        n = 0;
        reset_attributes();
        int lines = 2 * text.get_visible_line_count() + 1;
        for (int k = 0; k < lines; k++)
          emit_ascii("\n", 1);
      } else if (diagnostics()) {
        format_message("process_ansi_code(1) - got unhandled code %d.\n", c);
      }
      continue;
    }
    // A control sequence: parameter bytes 0x30 to 0x3F, intermediate bytes 0x20 to 0x2F, one
    // final byte 0x40 to 0x7E. Only digits, ";" and ":" followed by "m" change the colour.
    if (escape_state == escape_parameters) {
      if (c >= '0' && c <= '9') {
        // Unsigned so that an endless digit string wraps instead of overflowing.
        if (!in_subparameters)
          parameter = (int)((unsigned)parameter * 16u + (unsigned)(c - '0'));
        continue;
      }
      if (c == ';') {
        end_parameter();
        continue;
      }
      if (c == ':') {
        in_subparameters = true;
        continue;
      }
      if (c >= 0x20 && c <= 0x3F) { // a private marker or an intermediate byte
        escape_state = escape_swallow;
        continue;
      }
      if (c == 'm') {
        parser_state = state_text;
        end_parameter();
        take_parameters();
        continue;
      }
    } else if (c >= 0x20 && c <= 0x3F) {
      continue;
    }
    parser_state = state_text;
    if (diagnostics())
      format_message("process_ansi_code(2) - ignoring unhandled code %d.\n", c);
    // A byte that cannot belong to a sequence ends it unapplied and is read as text: a newline or
    // a new ESC after a cut-off sequence is not lost.
    if (c < 0x20 || c > 0x7E)
      i--;
  }
  out_length = n;
  if (colour_pending)
    process_ansi_color();
  flush_output();
  if (line_limit > 0 && text.get_logical_lines() > line_limit)
    keep_line_limit();
}

void vesk_ansi_interpreter::set_line_limit(int lines) {
  line_limit = lines > 0 ? lines : 0;
  if (line_limit > 0 && text.get_logical_lines() > line_limit)
    keep_line_limit();
}

void vesk_ansi_interpreter::keep_line_limit() {
  // While updates are suspended the control shows older text than the list holds: it is rebuilt
  // from the list on resume, and lines leave after that.
  if (updates_suspended || shown_list.run_count() > 0)
    return;
  for (;;) {
    const vesk_render_list::front_cut &cut = render_list.find_front_cut();
    if (!cut.found || text.get_logical_lines() - cut.line_ends < line_limit)
      return;
    const int64_t ends = cut.line_ends;
    if (!render_list.drop_front())
      return;
    const int gone = text.drop_lines(ends);
    if (vesk_debug_level > 2)
      format_message("Scrollback: %lld lines left the display (%d display lines), %lld kept in %lld bytes.\n",
                     (long long)ends, gone, (long long)text.get_logical_lines(),
                     (long long)(render_list.heap_bytes() + text.heap_bytes()));
  }
}

void vesk_ansi_interpreter::flush_output() {
  int n = out_length;
  out_length = 0; // first: what the line handler writes meanwhile must not meet these bytes again
  if (n > 0)
    emit_ascii(out_text, n);
}

void vesk_ansi_interpreter::output_text(const char *t) {
  if (!t)
    return;
  emit(t, (int)std::strlen(t), false);
  if (line_limit > 0 && text.get_logical_lines() > line_limit)
    keep_line_limit();
}

// Bytes 128 to 255 of local text are folded to ASCII here, once, so the render list holds
// exactly what the text control shows and a rebuild or a log export gives the same bytes.
void vesk_ansi_interpreter::emit(const char *t, int length, bool ascii) {
  if (ascii) {
    emit_ascii(t, length);
    return;
  }
  char folded[1024];
  while (length > 0) {
    int k = length < (int)sizeof folded ? length : (int)sizeof folded;
    for (int i = 0; i < k; i++)
      folded[i] = (char)vesk_textctrl_replacement((unsigned char)t[i]);
    emit_ascii(folded, k);
    t += k;
    length -= k;
  }
}

void vesk_ansi_interpreter::emit_ascii(const char *t, int length) {
  // The control drops the leading newlines of its first append after a clear; the render list
  // leaves them out too, so that a rebuild (which is no new start) shows the same lines.
  if (text.is_at_start()) {
    while (length > 0 && *t == '\n')
      t++, length--;
    text.leave_start();
  }
  if (length <= 0)
    return;
  if (render_list.has_open_run() && (pending.style != current.style || pending.color != current.color))
    rerender_flush();
  if (!render_list.has_open_run())
    pending = current;
  const char *kept = render_list.append(t, length, pending);
  if (!updates_suspended) {
    if (kept)
      text.append_stable(kept, length);
    else
      text.append_bytes(t, length);
  }
  if (shown_text_sink)
    shown_text_sink->shown_text(t, length);
  if (processes_lines)
    collect_line(t, length);
}

void vesk_ansi_interpreter::collect_line(const char *t, int length) {
  if (vesk_line_complete_guard)
    return;
  const char *end = t + length;
  while (t < end) {
    const char *newline = static_cast<const char *>(std::memchr(t, '\n', (size_t)(end - t)));
    const char *stop = newline ? newline : end;
    int k = (int)(stop - t);
    if (k > line_buffer.room())
      k = line_buffer.room(); // the tail of an over-long line is dropped here only
    if (k > 0) {
      std::memcpy(line_buffer.data + line_buffer.length, t, (size_t)k);
      line_buffer.length += k;
      line_buffer.data[line_buffer.length] = 0;
    }
    if (!newline)
      return;
    vesk_line_complete_guard = true;
    line_complete(line_buffer.c_str());
    vesk_line_complete_guard = false;
    line_buffer.clear();
    t = newline + 1;
  }
}

// ---- attributes ----

void vesk_ansi_interpreter::process_ansi_code(int code) {
  take_ansi_code(code);
  process_ansi_color();
}

void vesk_ansi_interpreter::begin_escape() {
  parser_state = state_escape;
  escape_state = escape_start;
  parameter = 0;
  parameter_count = 0;
  subparameter_mask = 0;
  in_subparameters = false;
  parameters_dropped = false;
}

void vesk_ansi_interpreter::end_parameter() {
  if (parameter_count < max_parameters) {
    if (in_subparameters)
      subparameter_mask |= 1u << parameter_count;
    parameters[parameter_count++] = parameter;
  } else if (!parameters_dropped) {
    parameters_dropped = true;
    if (diagnostics())
      format_message("Warning in vesk_ansi_display::process_text_data(), more than %d parameters in one "
                     "sequence, the rest are ignored.\n",
                     max_parameters);
  }
  parameter = 0;
  in_subparameters = false;
}

void vesk_ansi_interpreter::take_parameters() {
  for (int k = 0; k < parameter_count; k++) {
    if (subparameter_mask >> k & 1u) {
      // Sub-parameters (a colour by number, an underline style) are nothing this client shows.
      if (diagnostics())
        format_message("error in vesk_ansi_display::process_ansi_code() - bad value '%d'.\n", parameters[k]);
    } else {
      take_ansi_code(parameters[k]);
    }
  }
}

void vesk_ansi_interpreter::take_ansi_code(int code) {
  colour_pending = true;
  switch (code) {
  case 0:
    style = VESK_STYLE_NORMAL;
    color_code = VESK_CODE_DEFAULT;
    break;
  case 1:
    style = VESK_STYLE_BRIGHT;
    break;
  case 2:
    style = VESK_STYLE_DIM;
    break;
  case 5:
    style = VESK_STYLE_BLINK;
    break;
  case 7:
    style = VESK_STYLE_REVERSE;
    break;
  case 0x22:
    style = VESK_STYLE_NORMAL;
    break;
  case 0x31:
  case 0x32:
  case 0x33:
  case 0x34:
  case 0x35:
  case 0x36:
  case 0x37:
    color_code = code;
    break;
  default:
    if (diagnostics())
      format_message("error in vesk_ansi_display::process_ansi_code() - bad value '%d'.\n", code);
    break;
  }
}

void vesk_ansi_interpreter::process_ansi_color() {
  // Every line end asks: the pair last applied needs no colour lookup (a bad pair is never
  // recorded as applied, so it is still reported each time).
  colour_pending = false;
  if (style == last_style && color_code == last_code)
    return;
  vesk_color colour;
  if (!vesk_scheme_color(*vesk_current_color_scheme, color_code, style, &colour)) {
    if (diagnostics())
      format_message("error in vesk_ansi_display::process_ansi_color() - bad color '%d'?\n", color_code);
    return;
  }
  set_attributes(colour, color_code, style);
  last_style = style;
  last_code = color_code;
}

void vesk_ansi_interpreter::set_attributes(const vesk_color &colour, int code, int s) {
  flush_output(); // what was gathered was shown in the colour before
  current.color = colour;
  current.style = s;
  current.color_code = code;
  if (!render_list.has_open_run())
    pending = current;
  if (!updates_suspended)
    apply_attributes(colour, s);
}

void vesk_ansi_interpreter::apply_attributes(const vesk_color &colour, int s) {
  // Reverse video shades the whole text control, not only the text.
  const vesk_color background =
      s == VESK_STYLE_REVERSE ? vesk_color(reverse_shade, reverse_shade, reverse_shade) : vesk_black;
  text.set_colors(colour, background);
}

void vesk_ansi_interpreter::set_color(int first, int second) {
  process_ansi_code(first);
  process_ansi_code(second);
}

void vesk_ansi_interpreter::reset_attributes() {
  style = VESK_STYLE_NORMAL;
  // Through yellow, so that white is applied even when white was the last colour applied.
  color_code = VESK_CODE_YELLOW;
  process_ansi_color();
  color_code = VESK_CODE_WHITE;
  process_ansi_color();
}

void vesk_ansi_interpreter::refresh_attributes() {
  last_style = -1;
  process_ansi_color();
}

// ---- render list ----

void vesk_ansi_interpreter::rerender_flush() {
  if (!render_list.has_open_run()) {
    if (diagnostics())
      format_message("vesk_ansi_display - rerender_flush() - temp space was empty, WTF?\n");
    return;
  }
  render_list.close_run();
  pending = current;
}

void vesk_ansi_interpreter::suspend_updates() { updates_suspended = true; }

void vesk_ansi_interpreter::resume_updates() {
  if (!updates_suspended) {
    if (diagnostics())
      format_message("Error in vesk_ansi_display::resume_updates(), updates were not suspended?\n");
    return;
  }
  updates_suspended = false;
  rerender();
  if (text.observer) {
    text.observer->refresh_text();
    text.observer->refresh_display();
  }
}

void vesk_ansi_interpreter::rerender() {
  if (render_list.has_open_run())
    rerender_flush();
  text.clear();
  shown_list.clear(); // nothing refers to it now
  text.leave_start();
  vesk_render_list::reader reader(render_list);
  vesk_render_run run;
  while (reader.next_run(&run)) {
    apply_attributes(run.color, run.style);
    // A run holds everything between two colour changes, however long: it goes over whole,
    // piece by piece.
    const char *piece;
    int n;
    while (reader.next_piece(&piece, &n))
      text.append_stable(piece, n);
  }
  // The control must show new text in the current colour, not in the last run's: the
  // last-applied cache would not apply it again.
  apply_attributes(current.color, current.style);
  text.scroll_to_end();
}

void vesk_ansi_interpreter::clear() {
  if (render_list.has_open_run())
    rerender_flush();
  if (updates_suspended) {
    // The control goes on showing the old text until the rebuild, and that text refers to the
    // list's bytes: they are kept aside until then (the first list only: later ones were never shown).
    if (shown_list.run_count() == 0)
      shown_list.swap(render_list);
    render_list.clear();
  } else {
    render_list.clear();
    text.clear();
    shown_list.clear();
  }
  current = text_attributes{};
  pending = text_attributes{};
  reset_attributes();
}

void vesk_ansi_interpreter::set_font(const vesk_glyph_font *font, bool compact_mode) {
  text.set_font(font, compact_mode);
  refresh_attributes();
  text.update_scrollbar();
  if (text.observer) {
    text.observer->refresh_text();
    text.observer->refresh_display();
  }
}

void vesk_ansi_interpreter::set_word_wrap(bool on) {
  text.set_word_wrap(on);
  rerender();
}

bool vesk_ansi_interpreter::select_color_scheme(int index) { return vesk_select_color_scheme(index); }

void vesk_ansi_interpreter::debug_fill(vesk_random &random) {
  long long characters = 0;
  char word[16];
  for (int line = 0; line < 100000; line++) {
    int words = random.below(50);
    for (int w = 0; w < words; w++) {
      int n = random.below(10) + 1;
      for (int k = 0; k < n; k++)
        word[k] = (char)('a' + n - k);
      word[n] = ' ';
      word[n + 1] = 0;
      vesk_color foreground(random.below(255), random.below(255), random.below(255));
      vesk_color background(random.below(255), random.below(255), random.below(255));
      text.set_colors(foreground, background);
      text.append(word);
      characters += n + 1;
    }
    text.append("\n");
    characters++;
  }
  // Back to the display's own colours: the last-applied cache would not restore them.
  apply_attributes(current.color, current.style);
  char summary[100];
  std::snprintf(summary, sizeof summary, "%d characters written (%d kb).\n", (int)characters,
                (int)(characters / 1000));
  text.append(summary);
  std::printf("size of vesk_textctrl_chunk %5d\n", (int)sizeof(vesk_textctrl_chunk));
  std::printf("size of vesk_textctrl_line  %5d\n", (int)sizeof(vesk_textctrl_line));
  std::printf("size of wxString            %5d\n", (int)sizeof(std::wstring));
  std::printf("size of vesk_render_list    %5d\n", vesk_render_list::header_size);
  std::printf("entries in render list   %8d\n", render_list.run_count());
  std::fflush(stdout);
}

// ---- output lines ----

void vesk_ansi_interpreter::line_complete(const char *) {}

void vesk_ansi_interpreter::flush_partial_line() {
  if (line_buffer.length > 0) {
    vesk_line_complete_guard = true;
    line_complete(line_buffer.c_str());
    vesk_line_complete_guard = false;
  }
  line_buffer.clear();
}

// ---- display geometry ----

vesk_display_layout vesk_ansi_interpreter::layout(int width, int height, int scrollbar_width, int scrollbar_min_height) {
  text.follow_if_not(); // a resize always returns to the end
  vesk_display_layout geometry =
      vesk_compute_display_layout(width, height, scrollbar_width, scrollbar_shown, border, scrollbar_min_height);
  scrollbar_fits = height >= scrollbar_min_height;
  text.on_size(geometry.text_width, geometry.text_height);
  text.update_scrollbar();
  return geometry;
}

bool vesk_ansi_interpreter::show_scrollbar(bool on) {
  if (on == scrollbar_shown)
    return false;
  scrollbar_shown = on;
  return true;
}

void vesk_ansi_interpreter::paint_frame(vesk_bitmap &bitmap, int width, int height, int scrollbar_width,
                                        int flash_count, int top) const {
  if (!border)
    return;
  int w = width - (scrollbar_shown && scrollbar_fits ? scrollbar_width : 0);
  vesk_draw_display_frame(bitmap, w, height, flash_count, text.is_following(), top);
}
