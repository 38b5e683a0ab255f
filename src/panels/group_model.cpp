// Group display: the payload's member lines, the needed height, rows, bars and the tooltip.
#include "panels/group_model.h"

#include "drawing/glyph_font.h"
#include "panels/panel_common.h"
#include "support/log.h"

#include <algorithm>
#include <cstdint>

namespace {

// Each bar has a fill colour for its body and a lighter colour for its top edge line.
const vesk_color hp_fill{160, 0, 0}, hp_edge{255, 64, 128};
const vesk_color mana_fill{0, 64, 160}, mana_edge{64, 128, 255};
const vesk_color move_fill{192, 192, 0}, move_edge{255, 255, 128};
const int max_name = 5999;

int row_height(const vesk_group_model &g, const vesk_group_member &m) {
  return m.kind == VESK_MEMBER_NORMAL ? g.normal_row_height : g.compact_row_height;
}

// Walks the rows as the paint lays them out: f(member, top, height) for each.
template <typename F> void walk_rows(const vesk_group_model &g, F f, const vesk_color *line = nullptr,
                                     vesk_bitmap *bitmap = nullptr) {
  // Rows start 1 pixel down and are 1 pixel apart. The first second-section member adds 3 pixels,
  // and 1 more for a separator line when rows precede it. The line is drawn only when a bitmap is
  // passed, while the tooltip walk uses the same offsets without drawing.
  int y = 1;
  bool second_started = false;
  for (size_t i = 0; i < g.members.size(); i++) {
    const vesk_group_member &m = g.members[i];
    if (m.kind == VESK_MEMBER_SECOND && !second_started) {
      second_started = true;
      if (i > 0) {
        if (bitmap)
          bitmap->DrawLine(2, y + 1, bitmap->width() - 3, y + 1, *line);
        y += 1;
      }
      y += 3;
    }
    const int h = row_height(g, m);
    f(m, y, h);
    y += h + 1;
  }
}

} // namespace

bool vesk_parse_group_line(const char *line, vesk_group_member &member) {
  int values[6];
  const char *p = line ? line : "";
  for (int k = 0; k < 6; k++)
    if (!vesk_scan_int(p, &values[k])) {
      if (vesk_debug_level > 1)
        format_message("vesk_group_display::parse_update_line() - bad value at offset %d.\n", k);
      return false;
    }
  // The six numbers are taken in the order hp, hp maximum, mana, mana maximum, move, move maximum.
  member.hp = values[0];
  member.hp_max = values[1];
  member.mana = values[2];
  member.mana_max = values[3];
  member.move = values[4];
  member.move_max = values[5];
  while (*p == ' ' || *p == '\t')
    p++;
  member.kind = VESK_MEMBER_NORMAL;
  // A "." marker makes the member compact and "-" makes it a second-section member; anything else
  // leaves a normal row.
  if (*p == '.' || *p == '-') {
    member.kind = *p == '.' ? VESK_MEMBER_COMPACT : VESK_MEMBER_SECOND;
    p++;
  }
  int n = 0;
  if (member.kind == VESK_MEMBER_NORMAL) {
    while (p[n] && p[n] != '\n')
      n++;
  } else {
    // Compact and second names also stop at a carriage return, and one trailing marker is dropped:
    // " -Rex-\r\n" after the numbers gives kind SECOND and the name "Rex".
    while (p[n] && p[n] != '\n' && p[n] != '\r')
      n++;
    if (n > 0 && (p[n - 1] == '-' || p[n - 1] == '.'))
      n--;
  }
  // Names are capped at 5999 bytes.
  member.name.assign(p, (size_t)std::min(n, max_name));
  return true;
}

void vesk_group_model::measure(const vesk_glyph_font &font) {
  int th = 0;
  vesk_bitmap(0, 0).GetTextExtent(font, "Abcdefg", nullptr, &th);
  // A text height of 15 gives rows of 24 and 13 pixels, the same as the defaults.
  normal_row_height = 2 * th - 6;
  compact_row_height = th - 2;
}

int vesk_group_model::update(const char *payload) {
  // The old members are dropped first, so a payload whose first line fails leaves the list empty
  // and returns 0.
  members.clear();
  const char *p = payload ? payload : "";
  vesk_group_member m;
  if (!vesk_parse_group_line(p, m))
    return 0;
  members.push_back(m);
  for (;;) {
    while (*p && *p != '\n')
      p++;
    // Parsing stops at the end of the payload or at a trailing newline. A later line that fails
    // ends the list but keeps the members read before it.
    if (!*p || !*++p)
      break;
    if (!vesk_parse_group_line(p, m))
      break;
    members.push_back(m);
  }
  return 1;
}

int vesk_group_model::needed_height() const {
  // Counts and sum are 64-bit so that a long list cannot overflow before the cap to the largest
  // bitmap side. An empty list needs 1 pixel. Two normal rows of 24 need 2 * 25 + 1 = 51.
  int64_t a = 0, b = 0;
  for (const vesk_group_member &m : members)
    (m.kind == VESK_MEMBER_NORMAL ? a : b)++;
  if (!a && !b)
    return 1;
  const int64_t h = a * (normal_row_height + 1) + b * (compact_row_height + 1) + 1 + (b > 0 ? 6 : 0);
  return (int)std::min<int64_t>(h, vesk_bitmap::max_side);
}

// With y = 100, height 50 and 80 needed, layout 2 moves the top to 70 so that the bottom stays at
// 150.
void vesk_group_fit(int current_layout, int y, int height, int needed, int *new_y, int *new_height) {
  *new_height = needed;
  *new_y = (current_layout == 2 && needed != height) ? y + height - needed : y;
}

void vesk_draw_group_bar(vesk_bitmap &b, int x, int y, int w, int h, int value, int maximum,
                         const vesk_color &fill, const vesk_color &edge, int placement,
                         int inverted, bool horizontal) {
  // Nothing is drawn for a bar with no value and no usable maximum.
  if (value <= 0 && maximum < 1)
    return;
  const int L = vesk_fill_length(value, w, maximum);
  // Outside embedded placement the bar fills from its left end; embedded bars fill from the right
  // end.
  const bool left = placement != VESK_GROUP_EMBEDDED;
  const vesk_color grey = vesk_grey, dark = vesk_dark_grey;
  if (horizontal)
    b.DrawLine(x + 1, y + h / 2 - 1, x + w - 2, y + h / 2 - 1, grey);
  int from, to; // the filled span; empty when from > to
  // With x = 4, w = 20 and L = 5, a left bar fills 4..8. Inverted, it fills 8..23, the part beyond
  // the value. A full inverted bar gets the empty span 1..0.
  if (!inverted) {
    from = left ? x : x + w - L;
    to = left ? x + L - 1 : x + w - 1;
  } else if (L < w) {
    from = left ? x + L - 1 : x;
    to = left ? x + w - 1 : x + w - L;
  } else {
    from = 1;
    to = 0;
  }
  if (from <= to) {
    if (h > 2)
      b.DrawFilledRectangle(from, y + 1, to, y + h - 2, fill);
    b.DrawLine(from, y, to, y, edge);
  }
  const int boundary = left ? x + L - 1 : x + w - L;
  // A black pixel marks where the value ends on the top line.
  b.SetPixel(boundary, y, vesk_black);
  // Horizontal bars get a second black mark at the bottom and grey end lines, and they return
  // before the dark-grey lines of the vertical form.
  if (horizontal) {
    const int second = !inverted ? boundary : (left ? x + w - 1 : x);
    b.SetPixel(second, y + h - 2, vesk_black);
    const int e1 = left ? x - 1 : x, e2 = left ? x + w - 1 : x + w;
    b.DrawLine(e1, y - 1, e1, y + h - 1, grey);
    b.DrawLine(e2, y - 1, e2, y + h - 1, grey);
    return;
  }
  if (left) {
    if (!inverted)
      b.DrawLine(x - 1, y - 1, x - 1, y + h - 1, dark);
    else
      b.DrawLine(x + w - 1, y, x + w - 1, y + h - 1, dark);
    b.DrawLine(x, y + h - 1, x + w - 2, y + h - 1, dark);
  } else if (!inverted) {
    b.DrawLine(x + w, y - 1, x + w, y + h - 1, dark);
    b.DrawLine(x + 1, y + h - 1, x + w - 1, y + h - 1, dark);
  } else {
    b.DrawLine(x - 1, y, x - 1, y + h - 1, dark);
    b.DrawLine(x, y + h - 1, x + w - 1, y + h - 1, dark);
  }
}

void vesk_group_model::paint(vesk_bitmap &b, const vesk_glyph_font &font, int display,
                             int inverted, const vesk_color &line) const {
  b.Clear(vesk_black);
  const int W = b.width();
  const int w = W - 2;
  const bool horizontal = display == 2;
  const bool embedded = placement == VESK_GROUP_EMBEDDED;
  // f is the width of one bar. Horizontal rows fit three bars across; vertical ones give a bar
  // about 7/16 of the width. A 162-pixel bitmap gives f = 49 horizontally and 65 vertically.
  const int f = std::max(1, horizontal ? (w - 3) / 3 - 3 : (7 * w - 21) / 16 - 3);
  auto bar = [&](int x, int y, int h, int value, int maximum, const vesk_color &fill,
                 const vesk_color &edge, bool horizontal_bar) {
    vesk_draw_group_bar(b, x, y, f, h, value, maximum, fill, edge, placement, inverted,
                        horizontal_bar);
  };
  walk_rows(
      *this,
      [&](const vesk_group_member &m, int y, int h) {
        int tw = 0, th = 0;
        b.GetTextExtent(font, m.name.c_str(), (int)m.name.size(), &tw, &th);
        int name_x, name_y;
        // Compact and second rows show only hp and movement, two bars each about half of the row
        // height less 3, with the name to their right.
        if (m.kind != VESK_MEMBER_NORMAL) {
          const int o = std::max(1, (h - 3) / 2);
          bar(4, y + 1, o, m.hp, m.hp_max, hp_fill, hp_edge, false);
          bar(4, y + o + 2, o, m.move, m.move_max, move_fill, move_edge, false);
          name_x = (embedded && horizontal) ? std::max(f + 6, w - tw) : f + 6;
          name_y = y + (h - th) / 2 + ((embedded && !horizontal) ? 1 : 0);
        } else if (horizontal) {
          // Horizontal normal rows put the three bars side by side near the bottom of the row, f +
          // 3 apart, with the name on the top line.
          const int o = std::max(1, h / 4);
          const int by = std::max(1, y + h - 3 * o / 2);
          bar(4, by, o, m.hp, m.hp_max, hp_fill, hp_edge, true);
          bar(4 + (f + 3), by, o, m.mana, m.mana_max, mana_fill, mana_edge, true);
          bar(4 + 2 * (f + 3), by, o, m.move, m.move_max, move_fill, move_edge, true);
          name_x = embedded ? w - tw : 3;
          name_y = y;
        } else {
          // Vertical normal rows stack the three bars with 1 pixel between them, and the name is
          // centred beside them.
          const int o = std::max(1, (h - 4) / 3);
          bar(4, y + 2, o, m.hp, m.hp_max, hp_fill, hp_edge, false);
          bar(4, y + 2 + (o + 1), o, m.mana, m.mana_max, mana_fill, mana_edge, false);
          bar(4, y + 2 + 2 * (o + 1), o, m.move, m.move_max, move_fill, move_edge, false);
          name_x = f + 6;
          name_y = y + 1 + (h - th) / 2;
        }
        b.DrawTextTransparent(font, m.name.c_str(), (int)m.name.size(), name_x, name_y, vesk_white);
      },
      &line, &b);
  // The border is drawn last, over the edges of the rows.
  b.DrawBorder(line, W, b.height());
}

std::string vesk_group_model::tooltip_at(int y) const {
  std::string text;
  walk_rows(*this, [&](const vesk_group_member &m, int top, int h) {
    // A row claims y over its height plus the 1-pixel gap below it, and the first matching row
    // wins.
    if (text.empty() && y >= top && y < top + h + 1)
      text = "Status for group member '" + m.name + "'.";
  });
  return text;
}

void vesk_group_model::describe(vesk_fixed_text &out) const {
  // The text is cleared first, so an empty group leaves it empty.
  out.clear();
  if (members.empty())
    return;
  out.appendf("Group of %d: ", (int)members.size());
  const char *separator = "";
  for (const vesk_group_member &m : members) {
    out.appendf("%s%s, hit points %d of %d, mana %d of %d, movement %d of %d", separator, m.name.c_str(), m.hp,
                m.hp_max, m.mana, m.mana_max, m.move, m.move_max);
    separator = "; ";
  }
}
