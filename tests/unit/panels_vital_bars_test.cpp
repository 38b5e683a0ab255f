// Unit tests of the vital bars: the three payloads, the label-style fallback, bars and ticks
// painted pixel by pixel (also for server maxima near 2^31), labels, the enemy bar and tooltips.
#include "panels/vital_bars_model.h"

#include "ui/animation.h"
#include "panel_pixels.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

namespace {

// Text is measured at 6 pixels a character, which gives the label widths used in the layout sums.
const vesk_synthetic_font font(6, 13);
// The health bar's fill and edge colours, shared by the paint tests and the tick reference.
const vesk_color hp_fill{128, 0, 0}, hp_edge{255, 32, 32};

// The show flags must be set before layout, because the columns and rows depend on which parts are
// shown. frame_mask is set so that the frame is drawn.
vesk_vital_bars_model panel(int bars, int exp, int enemy, int width = 1000, int height = 21) {
  vesk_vital_bars_model m;
  m.reset();
  m.show_bars = bars;
  m.show_exp = exp;
  m.show_enemy = enemy;
  m.frame_mask = 15;
  m.layout(width, height, font);
  return m;
}

// Painted without a flash, so the frame takes its default look.
vesk_bitmap painted(const vesk_vital_bars_model &m, int width = 1000, int height = 21) {
  vesk_bitmap b(width, height);
  m.paint(b, font, nullptr);
  return b;
}

// The fields read as health, mana and movement, each with its maximum, and any whitespace
// separates them. The return is 1 only when a payload of six or more fields changes a value; a
// shorter payload still stores what it holds but returns 0. Numbers outside int range are clamped
// to INT_MAX or INT_MIN.
TEST(VitalPayloads, HpStoresWhatIsGivenAndRedrawsOnlyOnAFullChange) {
  vesk_vital_bars_model m;
  m.reset();
  EXPECT_EQ(m.set_hp("10 20 30"), 0);
  EXPECT_EQ(m.hp, 10);
  EXPECT_EQ(m.hp_max, 20);
  EXPECT_EQ(m.mana, 30);
  EXPECT_EQ(m.mana_max, 1);
  EXPECT_EQ(m.set_hp("10 20 30 40 50 60"), 1);
  EXPECT_EQ(m.set_hp("10\t20\n30 40  50 60"), 0); // nothing new
  EXPECT_EQ(m.set_hp("x 20 30 40 50 60 70"), 1);  // a word that is no number reads as 0
  EXPECT_EQ(m.hp, 0);
  EXPECT_EQ(m.set_hp("99999999999 -99999999999 1 1 1 1"), 1);
  EXPECT_EQ(m.hp, INT_MAX);
  EXPECT_EQ(m.hp_max, INT_MIN);
  EXPECT_EQ(m.set_hp(""), 0);
}

// A name with a percent is stored, and show is 0 when no bar setting is on. A percent alone
// updates only the percent, with no redraw and show -1. An empty payload resets the percent to -1
// and the name to "(no enemy)".
TEST(VitalPayloads, EnemyHealthAndItsEnd) {
  vesk_vital_bars_model m;
  m.reset();
  struct row {
    const char *payload;
    int enemy_setting, any_setting;
    int redraw, show, percent;
    const char *name;
  } rows[] = {
      {"50 a big rat", 1, 1, 1, 1, 50, "a big rat"},
      {"50 a big rat", 1, 1, 0, 1, 50, "a big rat"},  // nothing new
      {"40 a big rat", 1, 0, 1, 0, 40, "a big rat"},  // no bar setting on: hidden
      {"30", 1, 1, 0, -1, 30, "a big rat"},           // no name: percent only
      {"30 a snake", 1, 1, 1, 1, 30, "a snake"},
      {"", 1, 1, 1, -1, -1, "(no enemy)"},
      {"  \n", 0, 1, 0, -1, -1, "(no enemy)"},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.payload);
    vesk_vital_bars_model::enemy_result result = m.set_enemy(r.payload, r.enemy_setting, r.any_setting);
    EXPECT_EQ(result.redraw, r.redraw);
    EXPECT_EQ(result.show, r.show);
    EXPECT_EQ(m.enemy_percent, r.percent);
    EXPECT_STREQ(m.enemy_name.c_str(), r.name);
  }
  m.show_enemy = 1;
  // With the enemy setting off, an empty payload also turns show_enemy off in the model.
  m.set_enemy("", 0, 1); // the enemy bar switched off: the panel stops showing it
  EXPECT_EQ(m.show_enemy, 0);
  // A 7000-character name is stored as 5999 characters.
  std::string long_name = "10 " + std::string(7000, 'n');
  m.set_enemy(long_name.c_str(), 1, 1);
  EXPECT_EQ(m.enemy_name.length, 5999);
}

// Up to eight values are kept, sorted largest first with zeros after them. A ninth value is
// dropped before sorting, so "1 ... 9" puts 8 at the top. The return is 1 only when the stored
// values change while the bar is on.
TEST(VitalPayloads, ExperienceSortedLargestFirst) {
  vesk_vital_bars_model m;
  m.reset();
  EXPECT_EQ(m.set_experience("300 950", 1), 1);
  const int want[8] = {950, 300, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 8; i++)
    EXPECT_EQ(m.experience[i], want[i]);
  EXPECT_EQ(m.set_experience("950 300", 1), 0);   // the same values
  EXPECT_EQ(m.set_experience("1 2 3 4 5 6 7 8 9", 0), 0); // stored, but the bar is off
  EXPECT_EQ(m.experience[0], 8);
  EXPECT_EQ(m.experience[7], 1);
  m.set_experience("", 1);
  EXPECT_EQ(m.experience[0], 0);
}

// hp_x is 10, and each later column starts after the previous bar and its label. At style 0 the
// labels take 96, 108 and 108, so mana_x = 10 + 222 + 96 = 328. Style 1 gives each label 84 (10 +
// 96 + 84 = 190), style 2 gives each 60, and style 3 leaves a 10-pixel gap.
TEST(VitalLayout, LabelsFallBackWithTheWidth) {
  // Three columns (the enemy bar on); templates are 6 pixels a character.
  struct row {
    int width, style, bar_width, mana_x, move_x;
  } rows[] = {
      {1000, 0, 222, 328, 658}, // (1000 - 332) / 3 = 222 > 142
      {560, 1, 96, 190, 370},   // long: 76 is not above 80
      {420, 2, 73, 143, 276},
      {300, 3, 83, 103, 196},   // no labels: G = (300 - 50) / 3
      {80, 3, 15, 35, 60},      // bars at least 15 wide
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.width);
    vesk_vital_bars_model m = panel(1, 0, 1, r.width, 42);
    EXPECT_EQ(m.label_style, r.style);
    EXPECT_EQ(m.bar_width, r.bar_width);
    EXPECT_EQ(m.hp_x, 10);
    EXPECT_EQ(m.mana_x, r.mana_x);
    EXPECT_EQ(m.move_x, r.move_x);
    // With experience off, its column coincides with the movement column.
    EXPECT_EQ(m.exp_x, r.move_x);
  }
  // Four columns: bars and experience without the enemy.
  vesk_vital_bars_model four = panel(1, 1, 0, 1000, 21);
  EXPECT_EQ(four.label_style, 0);
  EXPECT_EQ(four.bar_width, (1000 - 96 - 108 - 108 - 66 - 20) / 4);
  EXPECT_EQ(four.exp_x, four.move_x + 108 + four.bar_width);
  // At 100 pixels the four bars fall to their 15-pixel minimum: exp_x = 10 + 3 (15 + 10) = 85.
  vesk_vital_bars_model four_tiny = panel(1, 1, 0, 100, 21);
  EXPECT_EQ(four_tiny.label_style, 3);
  EXPECT_EQ(four_tiny.exp_x, 85);
  vesk_vital_bars_model exp_only = panel(0, 1, 0, 900, 21);
  EXPECT_EQ(exp_only.exp_x, 10);
  EXPECT_EQ(exp_only.bar_width, 600);
  // Rows: two with the enemy above the bars, one otherwise.
  vesk_vital_bars_model two = panel(1, 1, 1, 1000, 42);
  EXPECT_EQ(two.bar_height, 10);
  EXPECT_EQ(two.upper_y, 5);
  EXPECT_EQ(two.bar_y, 26);
  EXPECT_EQ(two.upper_text_y, 4);
  EXPECT_EQ(two.text_y, 25);
  vesk_vital_bars_model one = panel(1, 0, 0, 1000, 21);
  EXPECT_EQ(one.bar_height, 10);
  EXPECT_EQ(one.bar_y, 5);
  EXPECT_EQ(one.text_y, 4);
}

TEST(VitalPaint, QuarterHealthWithItsTicks) {
  vesk_vital_bars_model m = panel(1, 0, 0);
  m.set_hp("250 1000 0 0 0 0");
  vesk_bitmap b = painted(m);
  // hp bar at x 10, y 5, 222 x 10: 250 * 222 / 1000 = 55 pixels filled, x 10 to 64.
  EXPECT_EQ(b.get_pixel(30, 8), hp_fill);
  EXPECT_EQ(b.get_pixel(30, 5), hp_edge);
  EXPECT_EQ(b.get_pixel(30, 14), hp_edge);
  EXPECT_EQ(b.get_pixel(63, 8), hp_fill);
  EXPECT_EQ(b.get_pixel(64, 5), vesk_black);
  EXPECT_EQ(b.get_pixel(64, 14), vesk_black);
  EXPECT_EQ(b.get_pixel(65, 8), vesk_black);
  EXPECT_EQ(b.get_pixel(100, 10), vesk_white); // the track
  EXPECT_EQ(b.get_pixel(9, 4), vesk_white);    // the ends
  EXPECT_EQ(b.get_pixel(232, 15), vesk_white);
  // Only the eight inner rows, 6 to 13, hold the fill; rows 5 and 14 carry the edge colour over
  // the filled part.
  EXPECT_EQ(count_colour(b, vesk_rect(10, 5, 222, 10), hp_fill), 55 * 8 - 0);
  // Ticks at 10 + 222 k / 1000: filled ones at 100 and 200, white ones at 300 to 900.
  for (int k = 100; k < 1000; k += 100) {
    SCOPED_TRACE(k);
    const int px = 10 + 222 * k / 1000;
    // A tick at or below the value gets an edge-colour mark above the bar and a fill-colour mark
    // below it. A tick above the value is a short white line across the bar's middle.
    if (k <= 250) {
      EXPECT_EQ(b.get_pixel(px, 4), hp_edge);
      EXPECT_EQ(b.get_pixel(px, 16), hp_fill);
    } else {
      EXPECT_EQ(b.get_pixel(px, 9), vesk_white);
      EXPECT_EQ(b.get_pixel(px, 11), vesk_white);
      EXPECT_EQ(b.get_pixel(px, 4), vesk_black);
    }
  }
  // Row 4 holds exactly the two filled ticks, at 10 + 22 = 32 and 10 + 44 = 54.
  EXPECT_EQ(count_colour(b, vesk_rect(0, 4, 240, 1), hp_edge), 2);
  // The label starts one pixel to the right of the bar, at x 233.
  EXPECT_TRUE(text_at(b, font, " hp: 250/1000", 10 + 222 + 1, 4, vesk_white));
}

// 2000000000 / 2147483647 of 222 columns is 206.77, kept as 206. The product 2000000000 * 222 does
// not fit in 32 bits, which that row checks.
TEST(VitalPaint, FillIsClampedAndNeverOverflows) {
  struct row {
    const char *hp;
    int filled; // columns of the hp bar holding the fill colour
  } rows[] = {
      {"2000 1000", 222},                  // above the maximum: full
      {"-5 1000", 0},                      // negative: empty
      {"2147483647 2147483647", 222},
      {"2000000000 2147483647", 206},      // 64-bit product
      {"-2147483648 2147483647", 0},
      {"5 0", 222},                        // maximum 0 counts as 1
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.hp);
    vesk_vital_bars_model m = panel(1, 0, 0);
    m.set_hp(r.hp);
    vesk_bitmap b = painted(m);
    EXPECT_EQ(count_colour(b, vesk_rect(10, 8, 222, 1), hp_fill), r.filled);
  }
}

// The ticks as the loop over k = 100, 200, ... below the maximum draws them (64-bit, so the
// reference itself is right), for comparing with the bounded drawing.
void reference_ticks(vesk_bitmap &b, int x, int y, int w, int h, int value, int maximum) {
  // k is 64-bit, so stepping by 100 up to a maximum near INT_MAX cannot overflow, and each tick's
  // column uses a 64-bit product.
  for (int64_t k = 100; k < maximum; k += 100) {
    const int px = (int)(x + (int64_t)w * k / maximum);
    if (value < k) {
      b.DrawLine(px, y + h / 2 - 1, px, y + h / 2 + 1, vesk_white);
    } else {
      b.SetPixel(px, y - 1, hp_edge);
      b.SetPixel(px, y + h + 1, hp_fill);
    }
  }
}

// The drawn ticks must match the reference pixel for pixel. The rows include maxima where hundreds
// of ticks share one column, a 1-pixel-wide bar and a zero height.
TEST(VitalPaint, TicksMatchTheLoopAtAnySpacing) {
  struct row {
    int value, maximum, width, height;
  } rows[] = {
      {250, 1000, 222, 10}, {0, 100, 50, 10},   {100, 101, 50, 10}, {-1, 5000, 40, 8},
      {3333, 7000, 60, 1},  {500000, 1000000, 50, 10}, // ticks far less than a pixel apart
      {499950, 1000000, 37, 0}, {1000000, 1000000, 13, 2}, {123456, 999999, 1, 4},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(testing::Message() << r.value << "/" << r.maximum << " w " << r.width << " h " << r.height);
    vesk_bitmap want(80, 20), got(80, 20);
    want.Clear(vesk_black);
    got.Clear(vesk_black);
    reference_ticks(want, 5, 6, r.width, r.height, r.value, r.maximum);
    vesk_draw_vital_ticks(got, 5, 6, r.width, r.height, r.value, r.maximum, hp_fill, hp_edge);
    EXPECT_TRUE(got.same_pixels(want));
  }
}

// A maximum of INT_MAX gives about 21 million ticks over 222 columns, so every column gets a mark.
// Half the maximum puts filled marks on the left half and white ones on the right.
TEST(VitalPaint, MaximumNear2To31DrawsEveryColumnOnce) {
  vesk_vital_bars_model m = panel(1, 0, 0);
  m.set_hp("1073741823 2147483647 1 1 1 1");
  vesk_bitmap b = painted(m);
  // Half full: filled marks over the left half of the bar, white marks over the right half.
  EXPECT_EQ(b.get_pixel(10, 4), hp_edge);
  EXPECT_EQ(b.get_pixel(100, 16), hp_fill);
  EXPECT_EQ(b.get_pixel(200, 9), vesk_white);
  EXPECT_EQ(b.get_pixel(200, 4), vesk_black);
  EXPECT_EQ(b.get_pixel(231, 10), vesk_white);
  EXPECT_EQ(b.get_pixel(232, 16), vesk_black); // nothing past the bar
}

// The label shows the largest value per thousand as a percent, FULL at 1000, and 0% for a negative
// or missing value.
TEST(VitalPaint, ExperienceBandsAndLabel) {
  struct row {
    const char *xpp, *label;
  } rows[] = {{"300 950", " exp: 95%"}, {"1000", " exp: FULL"}, {"-5", " exp: 0%"}, {"", " exp: 0%"}};
  for (const row &r : rows) {
    SCOPED_TRACE(r.xpp);
    vesk_vital_bars_model m = panel(0, 1, 0, 900);
    m.set_experience(r.xpp, 1);
    vesk_bitmap b = painted(m, 900);
    EXPECT_TRUE(text_at(b, font, r.label, 10 + 600 + 1, 4, vesk_white));
  }
  vesk_vital_bars_model m = panel(0, 1, 0, 900);
  m.set_experience("300 950", 1);
  vesk_bitmap b = painted(m, 900);
  // 950 * 600 / 1000 = 570 columns of the outer band, 180 of the inner one drawn over it.
  EXPECT_EQ(b.get_pixel(11, 8), (vesk_color{80, 0, 80}));
  EXPECT_EQ(b.get_pixel(11, 5), (vesk_color{176, 0, 176}));
  EXPECT_EQ(b.get_pixel(200, 8), (vesk_color{48, 0, 48}));
  EXPECT_EQ(b.get_pixel(200, 5), (vesk_color{144, 0, 144}));
  EXPECT_EQ(b.get_pixel(189, 8), (vesk_color{80, 0, 80}));
  EXPECT_EQ(b.get_pixel(190, 8), (vesk_color{48, 0, 48}));
  EXPECT_EQ(b.get_pixel(579, 8), (vesk_color{48, 0, 48}));
  EXPECT_EQ(b.get_pixel(580, 8), vesk_black);
  EXPECT_EQ(b.get_pixel(9, 6), vesk_white);
  EXPECT_EQ(b.get_pixel(610, 6), vesk_white);
  // INT_MAX is clamped to the bar's last column, 10 + 600 - 1 = 609, and the negative value draws
  // nothing.
  m.set_experience("2147483647 -3", 1); // clamped to the bar, negative segments skipped
  b = painted(m, 900);
  EXPECT_EQ(b.get_pixel(609, 8), (vesk_color{48, 0, 48}));
  EXPECT_EQ(b.get_pixel(611, 8), vesk_black);
}

// An empty enemy still gets its frame and the "(no enemy)" label, but no fill. At 50%, half of 222
// columns, 111, take the fill colour.
TEST(VitalPaint, EmptyEnemyBar) {
  vesk_vital_bars_model m = panel(1, 0, 1, 1000, 42);
  m.set_enemy("", 1, 1);
  vesk_bitmap b = painted(m, 1000, 42);
  EXPECT_TRUE(text_at(b, font, " (no enemy)", 10 + 222 + 1, m.upper_text_y, vesk_white));
  EXPECT_EQ(count_colour(b, vesk_color{128, 64, 32}), 0);
  EXPECT_EQ(b.get_pixel(9, 5), vesk_white); // its frame
  m.set_enemy("50 a rat", 1, 1);
  b = painted(m, 1000, 42);
  EXPECT_EQ(count_colour(b, vesk_rect(10, 7, 222, 1), vesk_color{128, 64, 32}), 111);
  EXPECT_TRUE(text_at(b, font, " a rat", 10 + 222 + 1, m.upper_text_y, vesk_white));
}

// Style 0 labels read value/maximum with full names, style 1 shortens the names, and style 2 drops
// the maximum. Values are right-aligned in a three-character field: "  7", " 25" and " -1".
TEST(VitalPaint, LabelFormsByStyle) {
  struct row {
    int width;
    const char *hp, *mana, *move;
  } rows[] = {
      {1000, " hp:  25/100", " mana:   7/50", " move:  -1/9"},
      {560, " hp:  25/100", " mn:   7/50", " mv:  -1/9"},
      {420, " hp:  25", " mn:   7", " mv:  -1"},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.width);
    vesk_vital_bars_model m = panel(1, 0, 1, r.width, 42);
    m.set_hp("25 100 7 50 -1 9");
    vesk_bitmap b = painted(m, r.width, 42);
    const int x = m.bar_width + 1;
    EXPECT_TRUE(text_at(b, font, r.hp, m.hp_x + x, m.text_y, vesk_white));
    EXPECT_TRUE(text_at(b, font, r.mana, m.mana_x + x, m.text_y, vesk_white));
    EXPECT_TRUE(text_at(b, font, r.move, m.move_x + x, m.text_y, vesk_white));
  }
  vesk_vital_bars_model none = panel(1, 0, 0, 300, 21);
  none.set_hp("25 100 7 50 -1 9");
  vesk_bitmap b = painted(none, 300, 21);
  // At style 3 no label is drawn, so the space to the right of the bar holds no white text.
  EXPECT_EQ(count_colour(b, vesk_rect(none.hp_x + none.bar_width + 2, 1, 6, 19), vesk_white), 0);
}

// Each bar answers over its whole rectangle with both edges included, and the enemy and experience
// bars sit in the upper row. Turning the bars off removes their tooltips.
TEST(VitalMouse, Tooltips) {
  vesk_vital_bars_model m = panel(1, 1, 1, 1000, 42);
  struct row {
    int x, y;
    const char *tooltip;
  } rows[] = {
      {10, m.bar_y, "Your current health."},
      {10 + m.bar_width, m.bar_y + m.bar_height, "Your current health."},
      {m.mana_x, m.bar_y + 1, "Your current mana."},
      {m.move_x + 3, m.bar_y, "Your current movement."},
      {10, m.upper_y, "Your current enemy's health."},
      {m.exp_x + 2, m.upper_y + 2, "Your accumulated experience towards your next level."},
      {9, m.bar_y, nullptr},
      {10, m.bar_y + m.bar_height + 1, nullptr},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(testing::Message() << r.x << "," << r.y);
    if (r.tooltip)
      EXPECT_STREQ(m.tooltip_at(r.x, r.y), r.tooltip);
    else
      EXPECT_EQ(m.tooltip_at(r.x, r.y), nullptr);
  }
  m.show_bars = 0;
  EXPECT_EQ(m.tooltip_at(10, m.bar_y), nullptr);
}

// An odd shown_count lights the frame white. Painting the same bitmap again with frame_mask 0 and
// no flash overwrites that white edge with black.
TEST(VitalPaint, FlashLightsTheFrame) {
  vesk_vital_bars_model m = panel(1, 0, 0);
  vesk_frame_flash flash;
  flash.start();
  flash.shown_count = 5;
  vesk_bitmap b(1000, 21);
  m.paint(b, font, &flash);
  EXPECT_EQ(b.get_pixel(1, 10), vesk_white);
  EXPECT_EQ(b.get_pixel(500, 0), vesk_white);
  m.frame_mask = 0;
  m.paint(b, font, nullptr);
  EXPECT_EQ(b.get_pixel(0, 10), vesk_black);
}

} // namespace

// What a screen reader is told: the values of the parts shown, in words.
TEST(VitalWords, ShownValuesInWords) {
  // Only the parts shown are described, joined by commas in the order bars, enemy, experience. An
  // empty health payload gives nothing, a shown enemy bar with no enemy says "No enemy", and
  // experience at 1000 reads "full".
  struct row {
    int bars, enemy, exp;
    const char *hp, *enemy_payload, *xp;
    const char *words;
  } rows[] = {
      {1, 0, 0, "250 1000 50 100 80 120", "", "", "Hit points 250 of 1000, Mana 50 of 100, Movement 80 of 120"},
      {1, 0, 0, "", "", "", ""}, // nothing given yet
      {0, 1, 0, "250 1000 50 100 80 120", "40 a big rat", "", "Enemy a big rat at 40%"},
      {0, 1, 0, "", "", "", "No enemy"},
      {1, 1, 1, "7 9 0 5 1 1", "5 a snake", "300 950", "Hit points 7 of 9, Mana 0 of 5, Movement 1 of 1, Enemy a snake at 5%, Experience 95%"},
      {0, 0, 1, "", "", "1000", "Experience full"},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.words);
    vesk_vital_bars_model m;
    m.reset();
    m.show_bars = r.bars, m.show_enemy = r.enemy, m.show_exp = r.exp;
    m.set_hp(r.hp);
    m.set_enemy(r.enemy_payload, 1, 1);
    m.set_experience(r.xp, 1);
    vesk_fixed_text words;
    m.describe(words);
    EXPECT_STREQ(words.c_str(), r.words);
  }
}
