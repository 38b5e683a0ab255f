// The vital bars without the toolkit: hit points, mana and movement, the enemy's health and the
// experience segments as the "hp", "enemyhp" and "xpp" payloads set them; the label style and
// bar places for a size; painting and the tooltip under the pointer.
#pragma once

#include "drawing/bitmap.h"
#include "support/fixed_text.h"

class vesk_glyph_font;
struct vesk_frame_flash;

enum { VESK_EXPERIENCE_SLOTS = 8 };

struct vesk_vital_bars_model {
  int hp = -1, hp_max = 1;
  int mana = -1, mana_max = 1;
  int move = -1, move_max = 1;
  int show_bars = 0, show_exp = 0, show_enemy = 0;
  int experience[VESK_EXPERIENCE_SLOTS] = {};
  vesk_fixed_text enemy_name{"(no enemy)"};
  int enemy_percent = -1;
  int label_style = 0;
  int frame_mask = 0;
  // Set by layout.
  int hp_x = 0, mana_x = 0, move_x = 0, exp_x = 0;
  int bar_width = 0, bar_height = 0;
  int bar_y = 0, upper_y = 0;
  int text_y = 0, upper_text_y = 0;

  void reset();
  // "hp": returns 1 when the panel is to be redrawn (all six given, one of them new).
  int set_hp(const char *text);
  // "enemyhp" (also the enemy half of "ncombat", with an empty payload). enemy_bar_setting is
  // `enemy_hpbar_enable`; any_setting whether any of the three bar settings is on.
  struct enemy_result {
    int redraw = 0;
    int show = -1; // -1 leave the panel as it is, 0 hide, 1 show
  };
  enemy_result set_enemy(const char *text, int enemy_bar_setting, int any_setting);
  // "xpp": returns 1 when the panel is to be redrawn (a slot changed and exp_display is on).
  int set_experience(const char *text, int exp_setting);

  // Places labels and bars for an inner size W x H with the font's template widths.
  void layout(int width, int height, const vesk_glyph_font &font);
  void paint(vesk_bitmap &bitmap, const vesk_glyph_font &font, const vesk_frame_flash *flash) const;
  // The tooltip at (x, y), null for none.
  const char *tooltip_at(int x, int y) const;
  // The values in words, for a screen reader: the shown bars ("Hit points 250 of 1000, Mana 50
  // of 100, Movement 80 of 100"), then the enemy and the experience when shown.
  void describe(vesk_fixed_text &out) const;
};

// One vital bar: frame and track in white, the first `length` pixels filled.
void vesk_draw_vital_bar(vesk_bitmap &bitmap, int x, int y, int width, int height, int length,
                         const vesk_color &fill, const vesk_color &edge);

// The tick marks every 100 points of a bar of the given maximum. Always exactly the pixels that
// drawing one tick per 100 points would set, in time bounded by the bar's width.
void vesk_draw_vital_ticks(vesk_bitmap &bitmap, int x, int y, int width, int height, int value,
                           int maximum, const vesk_color &fill, const vesk_color &edge);
