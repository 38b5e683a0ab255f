// Fuzz target: arbitrary bytes through the ANSI interpreter into a text buffer, with re-wraps at
// random widths, scrolling, selections and a repaint into a small bitmap. Checks the lines
// against a byte-at-a-time reference wrap and against a rebuild from the render list, and that
// server bytes given one at a time end as the same bytes given whole.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "drawing/bitmap.h"
#include "drawing/glyph_font.h"
#include "support/log.h"
#include "text/ansi_interpreter.h"
#include "text/text_buffer.h"
#include "../unit/text_snapshot.h"

namespace {

void check(bool ok) {
  if (!ok)
    std::abort();
}


// The break algorithm applied after every byte: where a line breaks depends only on its bytes
// up to the first one that does not fit, so this must give the buffer's lines.
std::vector<std::string> reference_wrap(const std::string &master, const vesk_text_buffer &buffer) {
  const int limit = buffer.get_client_width();
  const bool wrap = buffer.get_word_wrap() && limit > 0;
  std::vector<std::string> lines(1);
  for (char ch : master) {
    if (ch == '\n') {
      lines.emplace_back();
      continue;
    }
    lines.back() += ch;
    while (wrap) {
      const std::string &line = lines.back();
      int64_t sum = 0;
      int blank = -1, stop = -1;
      for (int i = 0; i < (int)line.size(); i++) {
        sum += buffer.byte_width((unsigned char)line[i]);
        if (sum >= limit) {
          stop = i;
          break;
        }
        if (line[i] == ' ' || line[i] == '\t')
          blank = i + 1;
      }
      int cut = stop < 0 ? -1 : blank >= 0 ? blank : stop > 0 ? stop : -1;
      if (cut < 0)
        break;
      std::string rest = line.substr((size_t)cut);
      lines.back().resize((size_t)cut);
      lines.push_back(rest);
    }
  }
  return lines;
}

void check_lines(const vesk_text_buffer &buffer) {
  std::string master;
  for (const vesk_textctrl_chunk *c = buffer.get_master_list(); c; c = c->next) {
    master.append(c->text, (size_t)c->length);
    if (c->newline_after)
      master += '\n';
  }
  check((int64_t)master.size() == buffer.get_text_bytes());
  std::vector<line_snapshot> lines = snapshot(buffer);
  std::vector<std::string> expected = reference_wrap(master, buffer);
  check(lines.size() == expected.size());
  for (size_t i = 0; i < lines.size(); i++) {
    check(lines[i].text == expected[i]);
    check(lines[i].text.find('\n') == std::string::npos);
  }
}

// An interpreter beside the one under test that takes the same calls, for comparing server bytes
// given whole with the same bytes given one at a time. A clear drops the leading newlines of its
// first append only, and bytes one at a time make that append shorter: so each pair member
// starts, and starts again after a clear, with a shown byte.
struct replica {
  replica(const vesk_glyph_font *font, bool compact, int width, int height, bool lines) : ansi(buffer, lines) {
    buffer.set_font(font, compact);
    buffer.on_size(width, height); // the height decides what ESC c writes
    ansi.output_text("|");
  }
  vesk_text_buffer buffer;
  vesk_ansi_interpreter ansi;
};

std::string runs_of(const vesk_ansi_interpreter &ansi) {
  std::string runs;
  vesk_render_list::reader reader(ansi.get_render_list());
  vesk_render_run run;
  while (reader.next_run(&run)) {
    runs += "[" + std::to_string(run.style) + "," + std::to_string(run.color_code) + "]";
    const char *text;
    int n;
    while (reader.next_piece(&text, &n))
      runs.append(text, (size_t)n);
  }
  return runs;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static vesk_synthetic_font fixed(8, 10);
  static vesk_synthetic_font proportional(vesk_synthetic_font::proportional_width, 9);
  vesk_debug_level = 0;
  if (size < 3)
    return 0;
  vesk_text_buffer buffer;
  buffer.top_anchored = data[0] & 2;
  buffer.never_unfollow = data[0] & 8;
  buffer.set_font((data[0] & 1) ? &proportional : &fixed, data[0] & 16);
  int width = data[1] * 3, height = 1 + data[2];
  buffer.on_size(width, height);
  vesk_ansi_interpreter ansi(buffer, data[0] & 32); // with and without the line buffer
  const vesk_glyph_font *font = (data[0] & 1) ? &proportional : &fixed;
  replica whole(font, data[0] & 16, width, height, data[0] & 32);
  replica cut(font, data[0] & 16, width, height, data[0] & 32);
  vesk_ansi_interpreter *const all[] = {&ansi, &whole.ansi, &cut.ansi};
  if (data[0] & 4) {
    for (vesk_ansi_interpreter *each : all)
      each->set_word_wrap(false);
  }

  size_t at = 3;
  while (at < size) {
    uint8_t op = data[at++];
    size_t n = op & 63;
    if (n > size - at)
      n = size - at;
    const char *bytes = reinterpret_cast<const char *>(data + at);
    switch (op >> 6) {
    case 0:
      ansi.process_text_data(bytes, (int)n);
      whole.ansi.process_text_data(bytes, (int)n);
      for (size_t k = 0; k < n; k++)
        cut.ansi.process_text_data(bytes + k, 1);
      at += n;
      break;
    case 1: {
      std::string local(bytes, n);
      for (vesk_ansi_interpreter *each : all)
        each->output_text(local.c_str()); // stops at a zero byte, like any C string
      at += n;
      break;
    }
    case 2: {
      int arg = n > 0 ? data[at] : 0;
      at += n > 0 ? 1 : 0;
      switch (op & 15) {
      case 0: buffer.on_size(arg * 5, height); width = arg * 5; break;
      case 1: buffer.scroll_by(arg - 128); break;
      case 2: buffer.page_up(); break;
      case 3: buffer.page_down(); break;
      case 4: buffer.mouse_wheel(arg - 128); break;
      case 5: buffer.scrollbar_moved(arg - 20); break;
      case 6: buffer.lock_if_following(); break;
      case 7: buffer.follow_if_not(); break;
      case 8: buffer.set_selection(arg % 7, arg % 13, arg % 7 + arg % 3, arg % 17); break;
      case 9: buffer.clear_selection(); break;
      case 10: buffer.scroll_to_line(arg - 10); break;
      case 11: buffer.set_view_position(arg * 4 - 200); break;
      default:
        for (vesk_ansi_interpreter *each : all)
          each->set_color(arg & 15, 0x30 + (arg >> 4));
        break;
      }
      break;
    }
    default:
      for (vesk_ansi_interpreter *each : all) {
        switch (op & 7) {
        case 0: each->suspend_updates(); break;
        case 1: each->resume_updates(); break;
        case 2:
          each->clear();
          if (each != &ansi)
            each->output_text("|");
          break;
        case 3: each->rerender(); break;
        case 4: each->set_word_wrap(op & 8); break;
        case 5: each->flush_partial_line(); break;
        case 6: each->reset_attributes(); break;
        default: each->get_text().rewrap(); break;
        }
      }
      break;
    }
  }

  check_lines(buffer);
  check(runs_of(cut.ansi) == runs_of(whole.ansi));
  check(cut.ansi.get_current_attributes().color == whole.ansi.get_current_attributes().color);
  check(cut.ansi.style == whole.ansi.style && cut.ansi.color_code == whole.ansi.color_code);
  check(cut.ansi.parser_state == whole.ansi.parser_state);
  check(std::strcmp(cut.ansi.get_line_buffer().c_str(), whole.ansi.get_line_buffer().c_str()) == 0);
  if (!ansi.updates_suspended) {
    // Everything reached the buffer through the render list: a rebuild gives the same lines.
    std::vector<line_snapshot> before = snapshot(buffer);
    ansi.rerender();
    check(snapshot(buffer) == before);
  }
  int thumb, range, page;
  buffer.get_scroll_metrics(&thumb, &range, &page);
  check(page >= 1);
  check(buffer.get_view_position() >= 0);

  vesk_bitmap bitmap(width > 0 && width < 300 ? width : 97, height);
  buffer.repaint_internal(bitmap);
  return 0;
}
