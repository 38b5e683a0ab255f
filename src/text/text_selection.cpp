// Mouse selection of the scrollback: hit testing, the drag, autoscroll, copying and link clicks.
#include "text/text_selection.h"

#include "support/fixed_text.h"
#include "support/log.h"
#include "text/text_buffer.h"
#include "text/url_finder.h"

namespace {

// Integer division rounding toward minus infinity, so a point above the first row maps to the row
// before it instead of row zero; for example floor_div(-5, 16) is -1 where plain division gives 0.
int floor_div(int a, int b) {
  int q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Gathers the bytes of display line index from all its pieces, colours dropped; false when the
// buffer has no such line, and then out is left as it was.
bool line_bytes(const vesk_text_buffer &text, int index, std::string &out) {
  const vesk_textctrl_line *line = text.get_line(index);
  if (!line)
    return false;
  out.clear();
  text.for_each_piece(*line, [&](const char *bytes, int n, const vesk_textctrl_chunk &) { out.append(bytes, (size_t)n); });
  return true;
}

// Bytes from..to (inclusive) of a line, clipped to it.
void append_range(std::string &out, const std::string &line, int from, int to) {
  int n = (int)line.size();
  if (from < 0)
    from = 0;
  if (to >= n)
    to = n - 1;
  // Clipping can leave from above to, as when from lies past the line's end; then nothing is
  // appended.
  if (from <= to)
    out.append(line, (size_t)from, (size_t)(to - from + 1));
}

} // namespace

// Only raises, so a running count is never shortened. Elapsed restarts only when the count was
// zero, so raising a running count keeps the progress of the current period.
bool vesk_tick_counter::raise_to(int value, int new_period) {
  if (count >= value)
    return false;
  if (count == 0)
    elapsed = 0;
  count = value;
  period = new_period;
  return true;
}

bool vesk_tick_counter::advance(int ms) {
  if (count <= 0)
    return false;
  elapsed += ms;
  if (elapsed < period)
    return false;
  count--;
  // A step of a whole period or more drops the remainder instead of carrying it, so one long tick
  // lowers the count by one only; e.g. period 15, elapsed 10 and ms 8 make 18, the count goes down
  // and elapsed becomes 3.
  elapsed = ms >= period ? 0 : elapsed - period;
  return true;
}

// The line comes from y and the offset from x: the offset is the first byte whose right edge
// reaches x, or the line's length when x lies past its end.
vesk_text_selector::position vesk_text_selector::translate_xy_to_line_and_offset(int x, int y) const {
  position result;
  const int h = text.get_line_height();
  if (h <= 0) {
    if (vesk_debug_level > 1)
      format_message("Error in vesk_textctrl::translate_xy_to_line_and_offset(), font height %d.\n", h);
    return result;
  }
  if (x < 0)
    x = 0;
  const int last = text.get_last_line();
  int view = text.get_view_position();
  int line;
  // Top anchored, row 0 shows line view; otherwise the bottom row, starting at client height minus
  // h, shows line view. E.g. client height 400, h 16 and y 380 give floor_div(-4, 16) = -1, so
  // line view - 1.
  if (text.top_anchored)
    line = (view > 0 ? view : 0) + floor_div(y, h);
  else
    line = view + floor_div(y - (text.get_client_height() - h), h);
  if (line < 0)
    line = 0;
  if (line > last)
    line = last;
  const vesk_textctrl_line *record = text.get_line(line);
  if (!record) {
    if (line != 0 && vesk_debug_level > 1)
      format_message("Error in vesk_textctrl::translate_xy_to_line_and_offset(), null line %d\n", line);
    result.line = last;
    return result;
  }
  result.line = line;
  int64_t right = 0;
  int index = 0;
  bool found = false;
  // Widths add up across pieces and index counts the bytes passed; the return leaves only the
  // current piece's call, and in later pieces the !found test stops the loop before index moves.
  text.for_each_piece(*record, [&](const char *bytes, int n, const vesk_textctrl_chunk &) {
    for (int k = 0; k < n && !found; k++, index++) {
      right += text.byte_width((unsigned char)bytes[k]);
      if (right >= x) {
        found = true;
        return;
      }
    }
  });
  result.offset = found ? index : record->length;
  return result;
}

void vesk_text_selector::set_current(position p) {
  vesk_text_selection s = text.get_selection();
  s.current_line = p.line;
  s.current_offset = p.offset;
  text.set_selection_state(s);
}

void vesk_text_selector::start_autoscroll() {
  counter.raise_to(15, 15);
  host.start_animation();
}

void vesk_text_selector::mouse_event_handler(const vesk_mouse_input &event) {
  // Reset on every event; only motion outside the window sets it again, so autoscroll_tick stops
  // stepping as soon as any other event arrives.
  autoscroll_speed = 0;
  // Motion with no button held is ignored, but a left release always gets through so that a drag
  // can end.
  if (!event.any_held && event.wheel_rotation == 0 && event.kind != vesk_mouse_input::left_up)
    return;
  // After a link click, events are dropped up to and including the next left release, so the drag
  // code does not change the link's selection.
  if (swallow_release) {
    if (event.kind == vesk_mouse_input::left_up)
      swallow_release = false;
    return;
  }
  if (event.kind == vesk_mouse_input::wheel) {
    text.mouse_wheel(event.wheel_rotation);
    return;
  }
  if (event.kind == vesk_mouse_input::right_down || event.kind == vesk_mouse_input::middle_down) {
    text.follow_if_not();
    return;
  }
  if (!event.left_held && event.kind != vesk_mouse_input::left_up)
    return;

  const int h = text.get_line_height();
  // A zero height would divide by zero in the autoscroll speed; the window has at least a row.
  const int client_height = text.get_client_height() > 0 ? text.get_client_height() : 1;
  // A negative x is taken as the right edge of the row above the pointer's.
  position at = event.x < 0 ? translate_xy_to_line_and_offset(text.get_client_width(), event.y - h)
                            : translate_xy_to_line_and_offset(event.x, event.y);

  if (event.kind == vesk_mouse_input::left_down) {
    if (url_clicked_on(at.line, at.offset))
      return;
    vesk_text_selection s = text.get_selection();
    s.active = false;
    s.anchor_line = s.current_line = at.line;
    s.anchor_offset = s.current_offset = at.offset;
    // The mouse is captured once per drag; left_up releases it only while it is held.
    if (!mouse_captured) {
      mouse_captured = true;
      host.capture_mouse();
    }
    text.set_selection_state(s);
  } else if (event.kind == vesk_mouse_input::motion) {
    position current = at;
    bool outside = true;
    if (event.y < 0) {
      // Speed grows with the distance past the edge, relative to the window height; e.g. h 16,
      // client height 400 and y -100 give -8, a scroll up by 8 on each autoscroll step.
      autoscroll_speed = event.y * 2 * h / client_height;
      start_autoscroll();
      // While outside, the current end is pinned to the start of the top row, or of a row two
      // window heights down, which the clamp in translate_xy_to_line_and_offset keeps at or before
      // the last line.
      current = translate_xy_to_line_and_offset(0, 0);
    } else if (event.y > client_height) {
      autoscroll_speed = (event.y - client_height) * 2 * h / client_height;
      start_autoscroll();
      current = translate_xy_to_line_and_offset(0, 2 * client_height);
    } else {
      outside = false;
    }
    set_current(current);
    const vesk_text_selection &s = text.get_selection();
    // Selecting stops the text from running away under the pointer.
    if (!outside && (s.current_line != s.anchor_line || s.current_offset != s.anchor_offset))
      text.lock_if_following();
  } else if (event.kind == vesk_mouse_input::left_up && mouse_captured) {
    mouse_captured = false;
    set_current(at);
    host.release_mouse();
  }

  // Any event that leaves anchor and current apart marks the selection active; a plain click
  // leaves it inactive, so nothing is ordered or copied.
  vesk_text_selection s = text.get_selection();
  if (s.current_line != s.anchor_line || s.current_offset != s.anchor_offset) {
    s.active = true;
    text.set_selection_state(s);
  }
  if (s.active)
    normalize_selection();
}

// A drag that is cut off keeps what was selected so far: it is ordered and copied once more before
// being marked inactive.
void vesk_text_selector::capture_lost() {
  if (vesk_debug_level > 1)
    format_message("vesk_textctrl::mouse_event_handler()\n");
  if (text.get_selection().active) {
    normalize_selection();
    vesk_text_selection s = text.get_selection();
    s.active = false;
    text.set_selection_state(s);
  }
  mouse_captured = false;
}

void vesk_text_selector::normalize_selection() {
  vesk_text_selection s = text.get_selection();
  position a{s.anchor_line, s.anchor_offset}, c{s.current_line, s.current_offset};
  // Equal places count as anchor first.
  bool anchor_first = a.line < c.line || (a.line == c.line && a.offset <= c.offset);
  const position &first = anchor_first ? a : c;
  const position &second = anchor_first ? c : a;
  s.start_line = first.line;
  s.start_offset = first.offset;
  s.end_line = second.line;
  s.end_offset = second.offset;
  text.set_selection_state(s);
  copy_selection_to_clipboard();
}

// The start line is taken from start_offset, middle lines whole and the end line up to end_offset
// inclusive; a newline follows a line only when it has ended, so a wrapped line joins its next
// display line without one.
bool vesk_text_selector::selection_text(std::string &out) const {
  out.clear();
  const vesk_text_selection &s = text.get_selection();
  std::string line;
  auto missing = [&](int index) {
    if (vesk_debug_level > 1)
      format_message("Error in copy_selection_to_clipboard(), line %d NULL.\n", index);
    return false;
  };
  if (!line_bytes(text, s.start_line, line))
    return missing(s.start_line);
  if (s.start_line == s.end_line) {
    append_range(out, line, s.start_offset, s.end_offset);
    return true;
  }
  append_range(out, line, s.start_offset, (int)line.size() - 1);
  if (text.get_line(s.start_line)->ended)
    out += '\n';
  for (int i = s.start_line + 1; i < s.end_line; i++) {
    if (!line_bytes(text, i, line))
      return missing(i);
    out += line;
    if (text.get_line(i)->ended)
      out += '\n';
  }
  if (!line_bytes(text, s.end_line, line))
    return missing(s.end_line);
  append_range(out, line, 0, s.end_offset);
  return true;
}

void vesk_text_selector::copy_selection_to_clipboard() {
  std::string copied;
  if (selection_text(copied))
    host.set_clipboard_data(copied.c_str());
}

void vesk_text_selector::clear_selection() { text.clear_selection(); }

bool vesk_text_selector::selection_active() const { return text.get_selection().active; }

// Works only when hotlinking is on. The link is found around offset in the clicked line, opened,
// then selected and copied as a drag would be, and swallow_release makes the drag code ignore
// events up to the next release.
bool vesk_text_selector::url_clicked_on(int line, int offset) {
  if (!host.url_hotlinking())
    return false;
  vesk_fixed_text bytes;
  if (!text.line_text(line, bytes)) {
    if (line != 0 && vesk_debug_level > 1)
      format_message("Error in url_clicked_on(), null line %d.\n", line);
    return false;
  }
  int start = 0, end = 0;
  if (!vesk_find_url(bytes.c_str(), bytes.length, offset, &start, &end))
    return false;
  vesk_fixed_text link;
  // end is inclusive, hence the +1.
  link.append(bytes.c_str() + start, end - start + 1);
  host.open_url(link.c_str());
  vesk_text_selection s = text.get_selection();
  s.active = true;
  s.start_line = s.anchor_line = s.end_line = s.current_line = line;
  s.start_offset = s.anchor_offset = start;
  s.end_offset = s.current_offset = end;
  text.set_selection_state(s);
  copy_selection_to_clipboard();
  swallow_release = true;
  return true;
}

void vesk_text_selector::autoscroll_tick() {
  // Start_autoscroll raises the count to 15, and it goes down once per period, so steps run at
  // counts 13, 9, 5 and 1; at 1 the count is set back to 4, so steps keep coming every three
  // periods while the speed is nonzero.
  if (autoscroll_speed == 0 || counter.count % 4 != 1)
    return;
  if (counter.count <= 3) {
    counter.count = 4;
    counter.period = 15;
  }
  text.lock_if_following();
  if (autoscroll_speed > 0) {
    text.scroll_down(autoscroll_speed);
    // Going down, the current end follows a point four window heights below the top, clamped to
    // the last line.
    set_current(translate_xy_to_line_and_offset(0, 4 * text.get_client_height()));
  } else {
    text.scroll_up(-autoscroll_speed);
    set_current(translate_xy_to_line_and_offset(0, 0));
  }
  normalize_selection();
}
