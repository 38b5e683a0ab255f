// Unit tests of the group display: member lines and their kinds, whole payloads, the needed
// height and fitting, rows and bars in both placements and arrangements, inverted bars, tooltips.
#include "panels/group_model.h"

#include "log_fixture.h"
#include "panel_pixels.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

const vesk_synthetic_font font(6, 13);
const vesk_color line_colour{10, 200, 90};
const vesk_color hp_fill{160, 0, 0}, hp_edge{255, 64, 128};

TEST(GroupLine, NumbersKindsAndNames) {
  struct row {
    const char *line;
    bool ok;
    int hp, move_max, kind;
    const char *name;
  } rows[] = {
      {"10 20 30 40 50 60 Fido the dog", true, 10, 60, 0, "Fido the dog"},
      {"1 2 3 4 5 6 .Fido.", true, 1, 6, 1, "Fido"},
      {"1 2 3 4 5 6 -Rex", true, 1, 6, 2, "Rex"},
      {"1 2 3 4 5 6 -Rex-\r\nnext", true, 1, 6, 2, "Rex"},
      {"1 2 3 4 5 6 .Ann\rtail", true, 1, 6, 1, "Ann"},
      {"1 2 3 4 5 6 Bob.\r", true, 1, 6, 0, "Bob.\r"}, // no marker: only the line end ends it
      {"1 2 3 4 5 6", true, 1, 6, 0, ""},
      {"1 2 3 4 5 6\nZed", true, 1, 6, 0, ""},
      {"-7\t+8 3 4 5 -6 X", true, -7, -6, 0, "X"},
      {"99999999999 1 1 1 1 1 big", true, INT_MAX, 1, 0, "big"},
      {"1 2 3 4 5", false, 0, 0, 0, ""},
      {"", false, 0, 0, 0, ""},
      {"1 2 x 4 5 6 n", false, 0, 0, 0, ""},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.line);
    vesk_group_member m;
    ASSERT_EQ(vesk_parse_group_line(r.line, m), r.ok);
    if (!r.ok)
      continue;
    EXPECT_EQ(m.hp, r.hp);
    EXPECT_EQ(m.move_max, r.move_max);
    EXPECT_EQ(m.kind, r.kind);
    EXPECT_EQ(m.name, r.name);
  }
  std::string long_line = "1 2 3 4 5 6 " + std::string(7000, 'n');
  vesk_group_member m;
  ASSERT_TRUE(vesk_parse_group_line(long_line.c_str(), m));
  EXPECT_EQ(m.name.size(), 5999u);
}

TEST(GroupPayload, ReplacesTheListUpToTheFirstBadLine) {
  scoped_debug_log log(2);
  vesk_group_model g;
  EXPECT_EQ(g.update("1 1 1 1 1 1 A\n2 2 2 2 2 2 B\n3 3 3 3 3 C\n4 4 4 4 4 4 D\n"), 1);
  ASSERT_EQ(g.members.size(), 2u);
  EXPECT_EQ(g.members[1].name, "B");
  EXPECT_TRUE(log.contains("vesk_group_display::parse_update_line() - bad value at offset 5.\n"));
  EXPECT_EQ(g.update(""), 0);
  EXPECT_TRUE(g.members.empty());
  EXPECT_TRUE(log.contains("bad value at offset 0.\n"));
  EXPECT_EQ(g.update("1 1 1 1 1 1 A\n2 2 2 2 2 2 B"), 1);
  EXPECT_EQ(g.members.size(), 2u);
}

TEST(GroupHeight, NeededHeightAndFitting) {
  vesk_group_model g;
  EXPECT_EQ(g.needed_height(), 1);
  g.update("1 1 1 1 1 1 A\n1 1 1 1 1 1 B\n1 1 1 1 1 1 .c\n");
  EXPECT_EQ(g.needed_height(), 2 * 25 + 14 + 1 + 6);
  g.measure(font); // "Abcdefg" is 13 high: rows of 20 and 11
  EXPECT_EQ(g.normal_row_height, 20);
  EXPECT_EQ(g.compact_row_height, 11);
  g.update("1 1 1 1 1 1 A\n");
  EXPECT_EQ(g.needed_height(), 22);
  int y = 0, h = 0;
  vesk_group_fit(2, 500, 100, 22, &y, &h);
  EXPECT_EQ(y, 578); // left bottom keeps the bottom edge
  EXPECT_EQ(h, 22);
  vesk_group_fit(1, 500, 100, 22, &y, &h);
  EXPECT_EQ(y, 500);
}

vesk_bitmap paint(const vesk_group_model &g, int display, int inverted, int w = 160, int h = 80) {
  vesk_bitmap b(w, h);
  g.paint(b, font, display, inverted, line_colour);
  return b;
}

TEST(GroupPaint, VerticalRowInTheLeftColumn) {
  vesk_group_model g;
  g.measure(font);
  g.update("50 100 10 10 0 10 Fido\n");
  vesk_bitmap b = paint(g, 1, 0);
  // w = 158, bars (7 * 158 - 21) / 16 - 3 = 64 wide from x 4; row at y 1, height 20: bars of
  // (20 - 4) / 3 = 5 rows at y 3, 9 and 15. hp: 32 columns filled.
  EXPECT_EQ(b.get_pixel(4, 3), hp_edge);
  EXPECT_EQ(b.get_pixel(34, 3), hp_edge);
  EXPECT_EQ(b.get_pixel(35, 3), vesk_black); // the boundary pixel
  EXPECT_EQ(b.get_pixel(20, 5), hp_fill);
  EXPECT_EQ(count_colour(b, vesk_rect(4, 4, 64, 3), hp_fill), 32 * 3);
  EXPECT_EQ(b.get_pixel(3, 5), vesk_dark_grey);  // end line at x - 1
  EXPECT_EQ(b.get_pixel(30, 7), vesk_dark_grey); // base line on the last row
  EXPECT_EQ(b.get_pixel(20, 10), (vesk_color{0, 64, 160})); // mana full
  EXPECT_EQ(b.get_pixel(20, 15), vesk_black);                // move 0 of 10: empty span
  EXPECT_EQ(b.get_pixel(20, 19), vesk_dark_grey);
  EXPECT_TRUE(text_at(b, font, "Fido", 64 + 6, 1 + 1 + (20 - 13) / 2, vesk_white));
  EXPECT_EQ(b.get_pixel(0, 10), line_colour); // the border
  EXPECT_EQ(b.get_pixel(0, 0), vesk_black);
}

TEST(GroupPaint, EmbeddedBarsGrowFromTheRight) {
  vesk_group_model g;
  g.measure(font);
  g.placement = VESK_GROUP_EMBEDDED;
  g.update("25 100 1 1 1 1 Fido\n");
  vesk_bitmap b = paint(g, 1, 0);
  // 25 * 64 / 100 = 16 columns: x 52 to 67.
  EXPECT_EQ(b.get_pixel(52, 3), vesk_black); // the boundary, x + w - L
  EXPECT_EQ(b.get_pixel(53, 3), hp_edge);
  EXPECT_EQ(b.get_pixel(67, 3), hp_edge);
  EXPECT_EQ(b.get_pixel(51, 5), vesk_black);
  EXPECT_EQ(b.get_pixel(52, 5), hp_fill);
  EXPECT_EQ(b.get_pixel(68, 5), vesk_dark_grey); // end line at x + w
}

TEST(GroupPaint, InvertedBarsShowWhatIsMissing) {
  vesk_group_model g;
  g.measure(font);
  g.update("100 100 100 100 100 100 Full\n");
  vesk_bitmap b = paint(g, 1, 1);
  EXPECT_EQ(count_colour(b, hp_fill), 0);
  EXPECT_EQ(count_colour(b, hp_edge), 0);
  EXPECT_EQ(b.get_pixel(67, 5), vesk_dark_grey); // end line at x + w - 1
  g.update("25 100 100 100 100 100 Hurt\n");
  b = paint(g, 1, 1);
  // The span from x + L - 1 = 19 to 67; its first column is the black boundary on the top row.
  EXPECT_EQ(b.get_pixel(19, 3), vesk_black);
  EXPECT_EQ(b.get_pixel(20, 3), hp_edge);
  EXPECT_EQ(b.get_pixel(18, 5), vesk_black);
  EXPECT_EQ(b.get_pixel(19, 5), hp_fill);
}

TEST(GroupPaint, SectionsCompactRowsAndEmptyBars) {
  vesk_group_model g;
  g.measure(font);
  // The first row is of the second section: no separator, but the 3-pixel gap.
  g.update("0 0 5 5 10 10 -Rex\n");
  vesk_bitmap b = paint(g, 1, 0);
  EXPECT_EQ(count_colour(b, vesk_rect(1, 1, 158, 78), line_colour), 0);
  // Row at y 4, height 11: move bar of (11 - 3) / 2 = 4 rows at y 4 + 4 + 2 = 10.
  EXPECT_EQ(b.get_pixel(10, 10), (vesk_color{255, 255, 128}));
  EXPECT_EQ(b.get_pixel(10, 9), vesk_black);
  // hp 0 of 0: no bar at all, not even its lines.
  EXPECT_EQ(count_colour(b, vesk_rect(3, 4, 66, 5), vesk_dark_grey), 0);

  g.update("1 1 1 1 1 1 Ann\n1 1 1 1 1 1 -Rex\n1 1 1 1 1 1 -Ida\n");
  b = paint(g, 1, 0);
  // Ann's row 1..20; the separator at 22 + 1 across 2 .. W - 3; Rex's row at 22 + 1 + 3.
  EXPECT_EQ(count_colour(b, vesk_rect(0, 23, 160, 1), line_colour), 156 + 2);
  EXPECT_EQ(b.get_pixel(4, 27), hp_edge);
  EXPECT_EQ(count_colour(b, vesk_rect(2, 30, 156, 49), line_colour), 0); // only one separator
}

TEST(GroupPaint, HorizontalArrangement) {
  vesk_group_model g;
  g.measure(font);
  g.update("5 10 0 10 5 10 Fido\n");
  vesk_bitmap b = paint(g, 2, 0);
  // f = (158 - 3) / 3 - 3 = 48; bar height 20 / 4 = 5 at y max(1, 1 + 20 - 7) = 14; hp fills 24.
  EXPECT_EQ(b.get_pixel(4, 14), hp_edge);
  EXPECT_EQ(b.get_pixel(26, 14), hp_edge);
  EXPECT_EQ(b.get_pixel(27, 14), vesk_black); // boundary at x + L - 1
  EXPECT_EQ(b.get_pixel(27, 17), vesk_black); // the second black pixel
  EXPECT_EQ(b.get_pixel(26, 17), hp_fill);
  EXPECT_EQ(b.get_pixel(3, 13), vesk_grey);   // end lines
  EXPECT_EQ(b.get_pixel(51, 18), vesk_grey);
  EXPECT_EQ(b.get_pixel(60, 15), vesk_grey);  // mana's track, nothing filled
  EXPECT_EQ(b.get_pixel(106, 14), (vesk_color{255, 255, 128})); // move at 4 + 2 * 51
  // The name's last row meets the end lines with this 13-pixel font: compare the rows above.
  EXPECT_TRUE(text_at(b, font, "Fido", 3, 1, vesk_white, 12));
  g.placement = VESK_GROUP_EMBEDDED;
  b = paint(g, 2, 0);
  EXPECT_TRUE(text_at(b, font, "Fido", 158 - 24, 1, vesk_white, 12)); // right-aligned
}

TEST(GroupMouse, TooltipNamesTheRow) {
  vesk_group_model g;
  g.measure(font);
  g.update("1 1 1 1 1 1 Ann\n1 1 1 1 1 1 -Rex\n");
  EXPECT_EQ(g.tooltip_at(5), "Status for group member 'Ann'.");
  EXPECT_EQ(g.tooltip_at(30), "Status for group member 'Rex'.");
  EXPECT_EQ(g.tooltip_at(0), "");
  EXPECT_EQ(g.tooltip_at(60), "");
}

} // namespace

// What a screen reader is told: each member's name and state, in payload order.
TEST(GroupWords, MembersInWords) {
  const struct {
    const char *payload, *words;
  } rows[] = {
      {"", ""},
      {"5 10 0 10 5 10 Fido\n", "Group of 1: Fido, hit points 5 of 10, mana 0 of 10, movement 5 of 10"},
      {"1 2 3 4 5 6 Ann\n7 8 9 10 11 12 .Bo\n0 1 0 1 0 1 -Rex\n",
       "Group of 3: Ann, hit points 1 of 2, mana 3 of 4, movement 5 of 6; Bo, hit points 7 of 8, mana 9 of 10, "
       "movement 11 of 12; Rex, hit points 0 of 1, mana 0 of 1, movement 0 of 1"},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.payload);
    vesk_group_model g;
    g.update(r.payload);
    vesk_fixed_text words;
    g.describe(words);
    EXPECT_STREQ(words.c_str(), r.words);
  }
  // A new payload replaces the words; a reset empties them.
  vesk_group_model g;
  g.update("1 1 1 1 1 1 Ann\n");
  g.update("2 2 2 2 2 2 Bo\n");
  vesk_fixed_text words;
  g.describe(words);
  EXPECT_STREQ(words.c_str(), "Group of 1: Bo, hit points 2 of 2, mana 2 of 2, movement 2 of 2");
  g.reset();
  g.describe(words);
  EXPECT_STREQ(words.c_str(), "");
}
