// Status bar model, layout, painter and hit test; the sky picture with its stars, sun and moon.
#include "panels/status_bar_model.h"

#include "ui/animation.h"
#include "drawing/glyph_font.h"
#include "panels/panel_common.h"
#include "support/log.h"
#include "support/random.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

// Indexed by icon slot, the same index as icon_flags and the 18-pixel slots that
// vesk_status_bar_mouse tests, so a slot's tooltip follows its position in this list.
const char *const vesk_status_icon_tooltips[VESK_STATUS_ICON_COUNT] = {
    "You are not wielding anything.", "You are asleep.", "Spell 'burning hands'",
    "Spell 'shocking grasp'", "Spell 'sickening touch'",
};

// ---- sky ----

void vesk_sky_model::make_stars(vesk_random &random) {
  for (int i = 0; i < VESK_SKY_STAR_COUNT; i++) {
    // One call per statement: the order of the draws is part of the picture.
    star_x[i] = (float)random.next_double();
    star_y[i] = (float)random.next_double();
    const int b = 192 + random.below(64);
    // When the low two bits of the draw are not both zero the star is bluish, with blue at b and
    // green and red each mixed a quarter toward a smaller draw; otherwise it is reddish, with red
    // at b. For example, b = 200 and g = 100 in the blue branch give green = (100 + 600) >> 2 =
    // 175.
    if (random.next() & 3) {
      star_blue[i] = b;
      const int g = random.below(b);
      star_green[i] = (g + 3 * b) >> 2;
      const int r = random.below(star_green[i]);
      star_red[i] = (3 * star_green[i] + r) >> 2;
    } else {
      star_red[i] = b;
      const int g = random.below(b);
      star_green[i] = (b + 3 * g) >> 2;
      const int bl = random.below(star_green[i]);
      star_blue[i] = (star_green[i] + 3 * bl) >> 2;
    }
  }
}

// Checked in this order: no state yet, then a hidden sky, and only then clear or overcast, each
// worded by whether the player is outside.
const char *vesk_sky_model::tooltip() const {
  if (!has_state)
    return "The current view of the sky is displayed here.";
  if (!sky_visible)
    return "You can't see the sky from here.";
  if (!overcast)
    return outside ? "The sky is clear." : "You can see the clear sky from here.";
  return outside ? "It is cloudy and overcast." : "You can see the overcast sky from here.";
}

namespace {

// X0 plus an offset, wrapped once into the band of 2W.
int wrap_band(int64_t x, int W) { return (int)(x > 2 * (int64_t)W ? x - 2 * (int64_t)W : x); }

} // namespace

// The curve rises and then falls. For example, M = 405 gives 75 * 510 / 150 = 255 (the sunrise
// peak), M = 450 gives 408, folded to 102, and M = 1140 gives 90 * 510 / 180 = 255 (the sunset
// peak).
int vesk_sky_glow(int M) {
  int G;
  if (M >= 330 && M <= 479)
    G = (M - 330) * 510 / 150;
  else if (M >= 1050 && M <= 1229)
    G = (1230 - M) * 510 / 180;
  else
    return -1;
  return G > 255 ? 510 - G : G;
}

void vesk_paint_sky(vesk_bitmap &bitmap, const vesk_sky_model &sky) {
  const int W = bitmap.width(), H = bitmap.height();
  // A hidden sky is plain black with grey side lines: no day colour, stars, sun or moon.
  if (!sky.sky_visible) {
    bitmap.Clear(vesk_black);
    const vesk_color side{160, 160, 160};
    bitmap.DrawLine(0, 0, 0, H, side);
    bitmap.DrawLine(W - 1, 0, W - 1, H, side);
    return;
  }
  const int E = (sky.overcast || !sky.outside) ? 208 : 255;
  const bool dim = sky.overcast || !sky.outside;
  const int M = std::min(std::max(sky.current_minute, 0), 1439);
  int I, S;
  if (M <= 359) {
    I = 0;
    S = E;
  } else if (M <= 434) {
    I = (M - 360) * E / 75;
    S = E - I;
  } else if (M <= 1124) {
    I = E;
    S = 0;
  } else if (M <= 1199) {
    I = (1200 - M) * E / 75;
    S = E - I;
  } else {
    I = 0;
    S = E;
  }
  const vesk_color sky_colour{I / 3, 2 * I / 3, I};
  bitmap.Clear(sky_colour);

  const int G = vesk_sky_glow(M);
  // Each glow channel is at least the sky's, so the gradient never darkens the sky.
  const vesk_color glow{std::max(G, I / 3), std::max(G / 2, 2 * I / 3), std::max(G / 3, I)};
  if (M >= 330 && M <= 479)
    bitmap.DrawXGradientRectangle(0, 0, W / 8, H, glow, sky_colour);
  else if (M >= 1050 && M <= 1229)
    bitmap.DrawXGradientRectangle(W - W / 8, 0, W - 1, H, sky_colour, glow);

  // X0 sweeps the band of width 2W once per day, and stars, sun and moon all ride on it. For
  // example, W = 100 at minute 720 gives X0 = 100.
  const int64_t X0 = 2 * (int64_t)W * M / 1440;
  // Stars are scaled by used / E, so they fade as daylight grows and are halved when dim. They are
  // also kept at least as bright as the sky colour. For example, red 240 with used 130 and E 255
  // gives 122.
  const int used = dim ? S / 2 : S;
  for (int i = 0; i < VESK_SKY_STAR_COUNT; i++) {
    // Only positions landing in the left half of the 2W band are visible; the rest are skipped.
    // The y value spans twice the height, so stars with star_y above one half fall below the
    // bitmap.
    const int x = wrap_band((int64_t)(sky.star_x[i] * W * 2) + X0, W);
    if (x >= W)
      continue;
    const int y = (int)(sky.star_y[i] * H * 2);
    bitmap.SetPixel(x, y, std::max(sky.star_red[i] * used / E, I / 3),
                    std::max(sky.star_green[i] * used / E, 2 * I / 3),
                    std::max(sky.star_blue[i] * used / E, I));
  }

  // The sun and moon offsets differ by 1440 / 1440 of W, putting them exactly W apart in the band.
  // For example, at W = 100 and minute 720 the sun is at 242, wrapped to 42, while the moon is at
  // 142, out of view.
  const int cy = H / 2, r = H / 5;
  const int sun_x = wrap_band(X0 + 2052 * (int64_t)W / 1440, W);
  bitmap.DrawFilledCircle(sun_x, cy, r + 1, dim ? vesk_color{208, 208, 208} : vesk_yellow);
  bitmap.DrawFilledCircle(sun_x, cy, r, dim ? vesk_color{224, 224, 224} : vesk_white);
  const int moon_x = wrap_band(X0 + 612 * (int64_t)W / 1440, W);
  bitmap.DrawFilledCircle(moon_x, cy, r + 1, dim ? vesk_grey : vesk_light_grey);
  bitmap.DrawFilledCircle(moon_x, cy, r, dim ? vesk_light_grey : vesk_white);

  bitmap.DrawLine(0, 0, 0, H, vesk_white);
  bitmap.DrawLine(W - 1, 0, W - 1, H, vesk_white);
}

// ---- status bar model ----

void vesk_status_bar_model::reset() {
  // Leaves sky and frame_mask untouched, so the stars and the last sky state survive. The dim grey
  // colour marks the time as stale until the next sky state.
  sample_count = 0;
  next_sample = 0;
  ping_average = 0;
  time_text.clear();
  time_colour = vesk_color{191, 191, 191};
  for (int &flag : icon_flags)
    flag = 0;
}

// The samples form a ring of four, and the average covers only the filled slots. For example,
// samples 100 and 200 average 150, and a fifth sample overwrites slot 0.
void vesk_status_bar_model::add_ping_sample(int milliseconds) {
  ping_samples[next_sample] = milliseconds;
  next_sample = (next_sample + 1) % 4;
  if (sample_count < 4)
    sample_count++;
  // Summed in 64 bits so that four large int samples cannot overflow.
  int64_t sum = 0;
  for (int i = 0; i < sample_count; i++)
    sum += ping_samples[i];
  ping_average = (int)(sum / sample_count);
}

int vesk_status_bar_model::update_sky_display(const char *text) {
  if (!text)
    text = "";
  const char *p = text;
  while (*p == ' ' || *p == '\t' || *p == '\n')
    p++;
  int flags[3] = {0, 0, 0};
  // The leading 0/1 characters are the outside, visible and overcast flags. Scanning stops at the
  // first other character, and unread flags stay 0. For example, "101 3 720 12:00 pm" gives
  // outside 1, visible 0, overcast 1, terrain 3, minute 720.
  for (int i = 0; i < 3 && (p[i] == '0' || p[i] == '1'); i++)
    flags[i] = p[i] - '0';

  const char *word = vesk_next_word(p);
  int terrain = 0, minute = 0;
  if (!word || !vesk_scan_int(word, &terrain)) {
    if (vesk_debug_level > 1)
      format_message("vesk_status_bar::update_sky_display() - bad value for terrain field.\n");
    // Both failures return before any field is written, so a bad payload leaves the previous sky
    // and time in place.
    return 0;
  }
  word = vesk_next_word(word);
  if (!word || !vesk_scan_int(word, &minute)) {
    if (vesk_debug_level > 1)
      format_message("vesk_status_bar::update_sky_display() - bad value for current_minute.\n");
    return 0;
  }
  // The time text runs from the fourth word to the end of its line.
  time_text.clear();
  word = vesk_next_word(word);
  if (word) {
    int n = 0;
    while (word[n] && word[n] != '\n')
      n++;
    time_text.append(word, n);
  }
  sky.outside = flags[0];
  sky.sky_visible = flags[1];
  sky.overcast = flags[2];
  sky.terrain = terrain;
  // A minute outside the day draws as its nearest end.
  sky.current_minute = std::min(std::max(minute, 0), 1439);
  sky.has_state = 1;
  time_colour = vesk_light_grey;
  return 1;
}

// Only the character '1' turns a slot on. A payload shorter than the slot count clears the
// remaining slots; for example, "10" leaves only slot 0 on.
void vesk_status_bar_model::set_icons(const char *text) {
  if (!text)
    text = "";
  int i = 0;
  for (; i < VESK_STATUS_ICON_COUNT && text[i]; i++)
    icon_flags[i] = text[i] == '1';
  for (; i < VESK_STATUS_ICON_COUNT; i++)
    icon_flags[i] = 0;
}

// ---- layout, paint, pointer ----

vesk_status_bar_layout vesk_layout_status_bar(int width, int height, const vesk_glyph_font &font,
                                              int lock_width) {
  // Items are placed right to left: the lock at the right edge, a 10-pixel gap, the ping sized by
  // its widest text, another gap, then the clock. The sky starts at x = 100 and ends 10 pixels
  // left of the clock.
  vesk_status_bar_layout l;
  const vesk_bitmap measure(0, 0);
  l.lock_right = width;
  l.lock_left = width - lock_width;
  int tw = 0, th = 0;
  measure.GetTextExtent(font, "00000 ms", &tw, &th);
  l.text_y = (height - th) / 2;
  l.ping_right = l.lock_left - 10;
  l.ping_left = l.ping_right - tw;
  int tw2 = 0;
  measure.GetTextExtent(font, "00:00 pm", &tw2, nullptr);
  l.time_right = l.ping_left - 10;
  l.time_left = l.time_right - tw2;
  int sky_width;
  // At time_left = 131 the sky keeps its minimum width of 21. For example, time_left = 100 pushes
  // everything 31 pixels right.
  if (l.time_left > 130) {
    sky_width = l.time_left - 110;
  } else {
    // Too narrow: the clock stays right of the smallest sky and the rest runs off the edge.
    const int push = 131 - l.time_left;
    l.lock_left += push;
    l.lock_right += push;
    l.ping_left += push;
    l.ping_right += push;
    l.time_right += push;
    l.time_left = 131;
    sky_width = 21;
  }
  l.sky = vesk_rect(100, 1, std::max(sky_width, 1), std::max(height - 2, 1));
  return l;
}

void vesk_paint_status_bar(vesk_bitmap &bitmap, const vesk_status_bar_model &model,
                           const vesk_status_bar_layout &layout, const vesk_glyph_font &font,
                           const vesk_status_bar_pictures &pictures, bool following,
                           const vesk_frame_flash *flash) {
  bitmap.Clear(vesk_black);
  if (model.sample_count > 0) {
    char ping[32];
    // The "%5d" right-aligns the value in five columns, matching the "00000 ms" template that
    // sized the ping area.
    std::snprintf(ping, sizeof ping, "%5d ms", model.ping_average);
    bitmap.DrawText(font, ping, layout.ping_left, layout.text_y, vesk_green, vesk_black);
  }
  int tw = 0;
  bitmap.GetTextExtent(font, model.time_text.c_str(), model.time_text.length, &tw, nullptr);
  bitmap.DrawText(font, model.time_text.c_str(), model.time_text.length, layout.time_right - tw,
                  layout.text_y, model.time_colour, vesk_black);
  if (!following && pictures.lock)
    bitmap.DrawBitmapUseAlpha(*pictures.lock, layout.lock_left, 0);
  for (int i = 0; i < VESK_STATUS_ICON_COUNT; i++)
    if (model.icon_flags[i] && pictures.icons[i])
      bitmap.DrawBitmapUseAlpha(*pictures.icons[i], 2 + 18 * i, 2);
  vesk_draw_panel_frame(bitmap, model.frame_mask, flash);
}

vesk_status_bar_hit vesk_status_bar_mouse(const vesk_status_bar_model &model,
                                          const vesk_status_bar_layout &layout, int x,
                                          bool left_press, bool following) {
  vesk_status_bar_hit hit;
  const bool over_lock = x >= layout.lock_left && x <= layout.lock_right;
  // A left press on the lock takes precedence over every tooltip, and it counts only while the
  // lock is shown.
  if (left_press && !following && over_lock) {
    hit.unlock = 1;
    return hit;
  }
  // Each icon slot spans 18 pixels, from 2 + 18i to 19 + 18i inclusive. A slot that is off still
  // ends the search, with no tooltip.
  for (int i = 0; i < VESK_STATUS_ICON_COUNT; i++)
    if (x >= 2 + 18 * i && x <= 19 + 18 * i) {
      if (model.icon_flags[i])
        hit.tooltip = vesk_status_icon_tooltips[i];
      return hit;
    }
  if (x >= layout.ping_left && x <= layout.ping_right)
    hit.tooltip = "This is the round trip server ping time.\nValues above 500 ms indicate network lag.";
  else if (x >= layout.time_left && x <= layout.time_right)
    hit.tooltip = "This is the in-game time of day.";
  else if (over_lock && !following)
    hit.tooltip = "Scrolling is locked (click to unlock).";
  return hit;
}

// For example, this gives "Time 12:00 pm, ping 85 ms", or only the ping part before any sky state.
void vesk_status_bar_model::describe(vesk_fixed_text &out) const {
  out.clear();
  if (time_text.length > 0)
    out.appendf("Time %s", time_text.c_str());
  if (sample_count > 0)
    out.appendf("%sping %d ms", out.length > 0 ? ", " : "", ping_average);
}
