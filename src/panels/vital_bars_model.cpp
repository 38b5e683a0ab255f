// Vital bars: payloads, the label-style fallback of the layout, bars, ticks, labels, tooltips.
#include "panels/vital_bars_model.h"

#include "ui/animation.h"
#include "drawing/glyph_font.h"
#include "panels/panel_common.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>

namespace {

// Each bar pairs a darker fill with a brighter edge colour for its top and bottom lines.
const vesk_color hp_fill{128, 0, 0}, hp_edge{255, 32, 32};
const vesk_color mana_fill{0, 64, 160}, mana_edge{64, 96, 255};
const vesk_color move_fill{160, 160, 0}, move_edge{255, 255, 64};
const vesk_color enemy_fill{128, 64, 32}, enemy_edge{255, 128, 64};

const char *skip_space(const char *p) {
  while (*p == ' ' || *p == '\t' || *p == '\n')
    p++;
  return p;
}

// Measures with a throwaway zero-size bitmap, and optionally reports the text height for the
// vertical layout.
int text_width(const vesk_glyph_font &font, const char *text, int *height = nullptr) {
  int w = 0, h = 0;
  vesk_bitmap(0, 0).GetTextExtent(font, text, &w, &h);
  if (height)
    *height = h;
  return w;
}

} // namespace

// A value of -1 marks values the server has not sent, and describe skips them. The show flags,
// layout and frame_mask are kept.
void vesk_vital_bars_model::reset() {
  hp = mana = move = -1;
  hp_max = mana_max = move_max = 1;
  enemy_percent = -1;
  enemy_name.set("(no enemy)");
  for (int &v : experience)
    v = 0;
}

// Words fill hp, hp_max, mana, mana_max, move, move_max in order. A short payload still writes the
// fields it has but returns 0; for example, "100 200 50" sets three fields and asks for no redraw.
int vesk_vital_bars_model::set_hp(const char *text) {
  int *const fields[6] = {&hp, &hp_max, &mana, &mana_max, &move, &move_max};
  const char *p = skip_space(text ? text : "");
  int given = 0, changed = 0;
  for (; given < 6 && *p; given++) {
    const int v = vesk_word_to_int(p);
    changed |= *fields[given] != v;
    *fields[given] = v;
    p = vesk_next_word(p);
    // A missing next word becomes an empty string, so the loop ends on *p.
    if (!p)
      p = "";
  }
  return given == 6 && changed;
}

vesk_vital_bars_model::enemy_result vesk_vital_bars_model::set_enemy(const char *text,
                                                                     int enemy_bar_setting,
                                                                     int any_setting) {
  enemy_result r;
  const char *p = skip_space(text ? text : "");
  // An empty payload clears the enemy. With the enemy bar setting on, the panel is redrawn;
  // otherwise show_enemy is dropped directly and show stays -1.
  if (!*p) {
    enemy_percent = -1;
    enemy_name.set("(no enemy)");
    if (enemy_bar_setting)
      r.redraw = 1;
    else
      show_enemy = 0;
    return r;
  }
  const int old_percent = enemy_percent;
  enemy_percent = vesk_word_to_int(p);
  const char *name = vesk_next_word(p);
  // When there is no name word, the percent has already been stored, but no redraw or show change
  // is reported.
  if (!name)
    return r;
  vesk_fixed_text fresh(name);
  if (std::strcmp(fresh.c_str(), enemy_name.c_str()) != 0) {
    enemy_name = fresh;
    r.redraw = 1;
  } else {
    r.redraw = old_percent != enemy_percent;
  }
  r.show = any_setting ? 1 : 0;
  return r;
}

// Missing slots stay 0. The descending sort puts the largest value in slot 0, which the label uses
// and which paint draws first. For example, "300 900 150" becomes 900, 300, 150, 0, and so on.
int vesk_vital_bars_model::set_experience(const char *text, int exp_setting) {
  int fresh[VESK_EXPERIENCE_SLOTS] = {};
  const char *p = skip_space(text ? text : "");
  for (int i = 0; i < VESK_EXPERIENCE_SLOTS && p && *p; i++) {
    fresh[i] = vesk_word_to_int(p);
    p = vesk_next_word(p);
  }
  std::sort(fresh, fresh + VESK_EXPERIENCE_SLOTS, std::greater<int>());
  int changed = 0;
  for (int i = 0; i < VESK_EXPERIENCE_SLOTS; i++) {
    changed |= fresh[i] != experience[i];
    experience[i] = fresh[i];
  }
  // The slots are updated even when the setting is off; only the redraw request depends on it.
  return changed && exp_setting;
}

void vesk_vital_bars_model::layout(int W, int H, const vesk_glyph_font &font) {
  static const char *const templates[3][4] = {
      {" hp:0000/0000   ", " mana:0000/0000   ", " move:0000/0000   ", " exp: FULL "},
      {" hp:0000/0000 ", " mn:0000/0000 ", " mv:0000/0000 ", " xp: FULL"},
      {" hp:0000  ", " mn:0000  ", " mv:0000  ", " xp: FULL"}, // experience width kept from style 1
  };
  int th = 0;
  // Experience gets its own fourth column only beside the bars when the enemy is hidden. Otherwise
  // it sits on the upper row at move_x.
  const bool four = !show_enemy && show_bars && show_exp;
  const bool exp_only = !show_enemy && !show_bars && show_exp;
  hp_x = 10;
  if (exp_only) {
    text_width(font, templates[0][3], &th);
    exp_x = 10;
    bar_width = 2 * W / 3;
  } else {
    const int columns = four ? 4 : 3;
    int style = 3, G = 0;
    // Styles are tried from the longest labels down, and the first whose even gap G exceeds W / 10
    // (four columns) or W / 7 (three) is kept. For example, W = 700 with widths 120, 140 and 140
    // gives G = 93, not above 100, so the next style is tried.
    for (int s = 0; s < 3; s++) {
      const int D = text_width(font, templates[s][0]);
      const int E = text_width(font, templates[s][1]);
      const int F = text_width(font, templates[s][2], &th);
      const int X = four ? text_width(font, templates[s][3], &th) : 0;
      G = (W - D - E - F - X - 20) / columns;
      if (W / (four ? 10 : 7) < G) {
        style = s;
        mana_x = hp_x + D + G;
        move_x = mana_x + E + G;
        exp_x = four ? move_x + F + G : move_x;
        break;
      }
    }
    // Style 3 draws no labels (paint labels only styles 0..2), and bars are separated by 10-pixel
    // gaps. For example, W = 200 with four columns gives G = 37 and mana_x = 57.
    if (style == 3) {
      G = (W - 50) / columns;
      if (G < 15) {
        G = 15;
        mana_x = 35;
        move_x = 60;
        exp_x = four ? 85 : move_x;
      } else {
        mana_x = G + 20;
        move_x = 2 * G + 30;
        exp_x = four ? 3 * G + 40 : move_x;
      }
    }
    label_style = style;
    bar_width = G;
  }
  // Two rows are used when the enemy and the bars are both shown: the upper row holds the enemy
  // and experience, the lower row the vital bars. For example, H = 40 gives bar_height 10, upper_y
  // 5 and bar_y 25.
  if (show_enemy && show_bars) {
    bar_height = H / 4;
    upper_y = H / 8;
    bar_y = H / 8 + H / 2;
    upper_text_y = (H / 2 - th) / 2;
    text_y = H / 2 + (H / 2 - th) / 2;
  } else {
    bar_height = H / 2;
    bar_y = upper_y = H / 4;
    text_y = upper_text_y = (H - th) / 2;
  }
}

// The frame lines sit one pixel outside the bar, with a white track through the middle. The fill
// covers columns x .. x - 1 + length; for example, x = 10 and length 5 fill columns 10 to 14.
void vesk_draw_vital_bar(vesk_bitmap &b, int x, int y, int w, int h, int length,
                         const vesk_color &fill, const vesk_color &edge) {
  const int x0 = x - 1, y0 = y - 1;
  b.DrawLine(x0, y0, x0, y0 + h + 1, vesk_white);
  b.DrawLine(x0 + w + 1, y0, x0 + w + 1, y0 + h + 1, vesk_white);
  b.DrawLine(x0, y0 + h / 2 + 1, x0 + w, y0 + h / 2 + 1, vesk_white);
  if (length <= 0)
    return;
  // A partial fill gets its two end-corner pixels blacked so that its end looks rounded.
  b.DrawFilledRectangle(x, y, x0 + length, y0 + h, fill);
  b.DrawLine(x, y, x0 + length, y, edge);
  b.DrawLine(x, y0 + h, x0 + length, y0 + h, edge);
  if (length != w) {
    b.SetPixel(x0 + length, y, vesk_black);
    b.SetPixel(x0 + length, y0 + h, vesk_black);
  }
}

void vesk_draw_vital_ticks(vesk_bitmap &b, int x, int y, int w, int h, int value, int maximum,
                           const vesk_color &fill, const vesk_color &edge) {
  // Tick k (100, 200, ... below maximum) falls in column w * k / maximum. Instead of walking
  // every k, which a server maximum near 2^31 makes millions of steps, each column takes the
  // ticks that fall in it: filled marks where some such k <= value, then the white mark where
  // some k > value, the order in which the ticks themselves would be drawn.
  if (maximum <= 100)
    return;
  // For example, maximum 1000 gives last = 900, so ticks 100..900.
  const int64_t m = maximum, last = (m - 1) / 100 * 100; // the largest tick below maximum
  const int mid = y + h / 2;
  const int columns = w < 1 ? 1 : w;
  for (int c = 0; c < columns; c++) {
    // Ticks in column c: c * m <= w * k < (c + 1) * m.
    int64_t low = w < 1 ? 100 : (c * m + w - 1) / w;
    low = std::max<int64_t>((low + 99) / 100 * 100, 100);
    int64_t high = w < 1 ? last : std::min<int64_t>(((c + 1) * m - 1) / w / 100 * 100, last);
    if (low > high)
      continue;
    const int px = x + c;
    // Filled marks appear when the column's smallest tick is within value. The white mark appears
    // when its largest tick exceeds value, so a column can get both.
    if (value >= low) {
      b.SetPixel(px, y - 1, edge);
      b.SetPixel(px, y + h + 1, fill);
    }
    if (value < high)
      b.DrawLine(px, mid - 1, px, mid + 1, vesk_white);
  }
}

void vesk_vital_bars_model::paint(vesk_bitmap &b, const vesk_glyph_font &font,
                                  const vesk_frame_flash *flash) const {
  b.Clear(vesk_black);
  vesk_draw_panel_frame(b, frame_mask, flash);
  const int w = bar_width;
  // Labels sit just right of their bar at x + w + 1, and style 2 omits the maximum.
  if (label_style <= 2) {
    char label[64];
    if (show_bars) {
      struct {
        const char *long_name, *short_name;
        int value, maximum, x;
      } rows[3] = {{"hp", "hp", hp, hp_max, hp_x},
                   {"mana", "mn", mana, mana_max, mana_x},
                   {"move", "mv", move, move_max, move_x}};
      for (const auto &r : rows) {
        const char *name = label_style == 0 ? r.long_name : r.short_name;
        if (label_style == 2)
          std::snprintf(label, sizeof label, " %s:%4d", name, r.value);
        else
          std::snprintf(label, sizeof label, " %s:%4d/%d", name, r.value, r.maximum);
        b.DrawText(font, label, r.x + w + 1, text_y, vesk_white, vesk_black);
      }
    }
    if (show_exp) {
      const char *word = label_style == 0 ? "exp" : "xp";
      // Slot 0 is in tenths of a percent, with 1000 meaning full; for example, 456 shows 45%.
      const int percent = experience[0] / 10;
      if (percent >= 100)
        std::snprintf(label, sizeof label, " %s: FULL", word);
      else
        std::snprintf(label, sizeof label, " %s: %d%%", word, percent < 0 ? 0 : percent);
      b.DrawText(font, label, exp_x + w + 1, show_enemy ? upper_text_y : text_y, vesk_white,
                 vesk_black);
    }
  }
  if (show_enemy) {
    vesk_fixed_text label(" ");
    label.append(enemy_name.c_str());
    b.DrawText(font, label.c_str(), label.length, hp_x + w + 1, upper_text_y, vesk_white,
               vesk_black);
  }
  if (show_bars) {
    struct {
      int value, maximum, x;
      vesk_color fill, edge;
    } bars[3] = {{hp, hp_max, hp_x, hp_fill, hp_edge},
                 {mana, mana_max, mana_x, mana_fill, mana_edge},
                 {move, move_max, move_x, move_fill, move_edge}};
    for (const auto &bar : bars) {
      vesk_draw_vital_bar(b, bar.x, bar_y, w, bar_height,
                          vesk_fill_length(bar.value, w, bar.maximum), bar.fill, bar.edge);
      vesk_draw_vital_ticks(b, bar.x, bar_y, w, bar_height, bar.value, bar.maximum, bar.fill,
                            bar.edge);
    }
  }
  if (show_enemy)
    vesk_draw_vital_bar(b, hp_x, upper_y, w, bar_height, vesk_fill_length(enemy_percent, w, 100),
                        enemy_fill, enemy_edge);
  if (show_exp) {
    b.DrawLine(exp_x - 1, upper_y - 1, exp_x - 1, upper_y + bar_height, vesk_white);
    b.DrawLine(exp_x + w, upper_y - 1, exp_x + w, upper_y + bar_height, vesk_white);
    const int track = upper_y - 1 + bar_height / 2 + 1;
    b.DrawLine(exp_x - 1, track, exp_x - 1 + w, track, vesk_white);
    // Segments are drawn largest first, and each smaller one lies over it in a brighter purple.
    // The loop stops at the first zero slot, which the descending sort makes the end of the
    // values. For example, w = 100 and 456 give 45 pixels.
    for (int k = 0; k < VESK_EXPERIENCE_SLOTS && experience[k] != 0; k++) {
      const int c = std::min(48 + 32 * k, 192), e = std::min(c + 96, 255);
      const int64_t g = std::min<int64_t>(w, (int64_t)experience[k] * w / 1000);
      if (g <= 0)
        continue;
      const int right = exp_x + (int)g - 1, bottom = upper_y + bar_height - 1;
      b.DrawFilledRectangle(exp_x, upper_y, right, bottom, vesk_color{c, 0, c});
      b.DrawLine(exp_x, upper_y, right, upper_y, vesk_color{e, 0, e});
      b.DrawLine(exp_x, bottom, right, bottom, vesk_color{e, 0, e});
    }
  }
}

// Tested in this order, with edges inclusive; the vital bars win where regions overlap.
const char *vesk_vital_bars_model::tooltip_at(int x, int y) const {
  auto over = [&](int left, int top) {
    return x >= left && x <= left + bar_width && y >= top && y <= top + bar_height;
  };
  if (show_bars && over(hp_x, bar_y))
    return "Your current health.";
  if (show_bars && over(mana_x, bar_y))
    return "Your current mana.";
  if (show_bars && over(move_x, bar_y))
    return "Your current movement.";
  if (show_enemy && over(hp_x, upper_y))
    return "Your current enemy's health.";
  if (show_exp && over(exp_x, upper_y))
    return "Your accumulated experience towards your next level.";
  return nullptr;
}

void vesk_vital_bars_model::describe(vesk_fixed_text &out) const {
  out.clear();
  const char *separator = "";
  if (show_bars) {
    const struct {
      const char *name;
      int value, maximum;
    } rows[] = {{"Hit points", hp, hp_max}, {"Mana", mana, mana_max}, {"Movement", move, move_max}};
    // For example, this gives "Hit points 250 of 1000, No enemy, Experience 45%".
    for (const auto &r : rows) {
      // Not yet given by the server: nothing to say.
      if (r.value < 0)
        continue;
      out.appendf("%s%s %d of %d", separator, r.name, r.value, r.maximum);
      separator = ", ";
    }
  }
  if (show_enemy) {
    if (enemy_percent < 0)
      out.appendf("%sNo enemy", separator);
    else
      out.appendf("%sEnemy %s at %d%%", separator, enemy_name.c_str(), enemy_percent);
    separator = ", ";
  }
  if (show_exp) {
    const int percent = experience[0] / 10;
    if (percent >= 100)
      out.appendf("%sExperience full", separator);
    else
      out.appendf("%sExperience %d%%", separator, percent < 0 ? 0 : percent);
  }
}
