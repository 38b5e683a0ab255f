// The group display without the toolkit: the members a "group" payload lists, the height they
// need, and how their rows and bars are painted for the panel's placement and settings.
#pragma once

#include "drawing/bitmap.h"
#include "drawing/color.h"
#include "support/fixed_text.h"

#include <string>
#include <vector>

class vesk_glyph_font;

enum { VESK_GROUP_LEFT_COLUMN = 1, VESK_GROUP_EMBEDDED = 2 };
// Member kinds: a normal row, a compact row (marker "."), a compact row of the second section
// (marker "-").
enum { VESK_MEMBER_NORMAL = 0, VESK_MEMBER_COMPACT = 1, VESK_MEMBER_SECOND = 2 };

struct vesk_group_member {
  int hp = 0, hp_max = 0, mana = 0, mana_max = 0, move = 0, move_max = 0;
  int kind = VESK_MEMBER_NORMAL;
  std::string name; // at most 5999 bytes
};

// One line of a "group" payload (up to its newline or the end). False when one of the six
// numbers is missing or not a number; that logs its offset at debug level 2 or more.
bool vesk_parse_group_line(const char *line, vesk_group_member &member);

struct vesk_group_model {
  int placement = VESK_GROUP_LEFT_COLUMN;
  std::vector<vesk_group_member> members;
  int normal_row_height = 24;
  int compact_row_height = 13;

  // Row heights from the height of "Abcdefg" in the font.
  void measure(const vesk_glyph_font &font);
  // Replaces the members with the payload's. Returns 0 when its first line did not parse (the
  // panel is hidden then), else 1.
  int update(const char *payload);
  void reset() { members.clear(); }
  int needed_height() const;

  // display: `group_status_display` (2 horizontal, anything else vertical); inverted:
  // `group_status_inverted_bars`; line: the colour of the separator and the border.
  void paint(vesk_bitmap &bitmap, const vesk_glyph_font &font, int display, int inverted,
             const vesk_color &line) const;
  // The tooltip text at height y ("" for none).
  std::string tooltip_at(int y) const;
  // The members in words, for a screen reader: "Group of 2: Ann, hit points 5 of 10, mana 0 of
  // 10, movement 5 of 10; Rex, ..." ("" without a group).
  void describe(vesk_fixed_text &out) const;
};

// The panel's new top and height for the needed height: the bottom edge stays with layout 2
// (left bottom), the top otherwise.
void vesk_group_fit(int current_layout, int y, int height, int needed, int *new_y, int *new_height);

// One group bar at (x, y), width w, height h. horizontal: the "Horizontal" arrangement of a
// normal member (grey track and end lines); otherwise dark-grey end and base lines.
void vesk_draw_group_bar(vesk_bitmap &bitmap, int x, int y, int w, int h, int value, int maximum,
                         const vesk_color &fill, const vesk_color &edge, int placement,
                         int inverted, bool horizontal);
