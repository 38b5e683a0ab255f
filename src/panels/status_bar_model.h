// The status bar without the toolkit: what "skystate", "icons" and the ping answers set, where
// the items go for a size, how the bar and its sky picture are painted, and what the pointer is
// over. The window in wx/status_bar.cpp owns one and blits what it paints.
#pragma once

#include "drawing/bitmap.h"
#include "drawing/color.h"
#include "ui/geometry.h"
#include "support/fixed_text.h"

class vesk_glyph_font;
class vesk_random;
struct vesk_frame_flash;

enum { VESK_STATUS_ICON_COUNT = 5, VESK_SKY_STAR_COUNT = 200 };

// The icon slots' tooltips, in slot order.
extern const char *const vesk_status_icon_tooltips[VESK_STATUS_ICON_COUNT];

struct vesk_sky_model {
  int outside = 0;
  int sky_visible = 0;
  int overcast = 0;
  int terrain = 0;
  int current_minute = 0; // always 0 .. 1439
  int has_state = 0;      // a sky state has arrived
  float star_x[VESK_SKY_STAR_COUNT] = {};
  float star_y[VESK_SKY_STAR_COUNT] = {};
  int star_red[VESK_SKY_STAR_COUNT] = {};
  int star_green[VESK_SKY_STAR_COUNT] = {};
  int star_blue[VESK_SKY_STAR_COUNT] = {};

  // The 200 stars, drawn from the generator in its fixed order.
  void make_stars(vesk_random &random);
  const char *tooltip() const;
};

// Brightness G of the sunrise (minutes 330 to 479) or sunset (1050 to 1229) glow, folded so
// that it peaks at 255; -1 outside both.
int vesk_sky_glow(int minute);

// The sky picture for the model's state, into the whole bitmap.
void vesk_paint_sky(vesk_bitmap &bitmap, const vesk_sky_model &sky);

struct vesk_status_bar_layout {
  int text_y = 0;
  int ping_left = 0, ping_right = 0;
  int time_left = 0, time_right = 0;
  int lock_left = 0, lock_right = 0;
  vesk_rect sky; // the sky display's place inside the bar
};

struct vesk_status_bar_model {
  int ping_samples[4] = {};
  int sample_count = 0;
  int next_sample = 0;
  int ping_average = 0;
  vesk_fixed_text time_text;
  vesk_color time_colour{191, 191, 191};
  int icon_flags[VESK_STATUS_ICON_COUNT] = {};
  int frame_mask = VESK_FRAME_ALL;
  vesk_sky_model sky;

  // Empties everything but the stars.
  void reset();
  void add_ping_sample(int milliseconds);
  // The "skystate" payload. Returns 1 when it was taken, 0 when a field was bad (logged at
  // debug level 2 or more; nothing changes then).
  int update_sky_display(const char *text);
  // The "icons" payload.
  void set_icons(const char *text);
  // The values in words, for a screen reader: "Time TEXT" once a sky state gave it, "ping N ms"
  // once an answer came back.
  void describe(vesk_fixed_text &out) const;
};

// Places the items for an inner size W x H, the font and the lock picture's width.
vesk_status_bar_layout vesk_layout_status_bar(int width, int height, const vesk_glyph_font &font,
                                              int lock_width);

// Pictures the bar draws: icons in slot order and the lock; any may be null (not drawn).
struct vesk_status_bar_pictures {
  const vesk_bitmap *icons[VESK_STATUS_ICON_COUNT] = {};
  const vesk_bitmap *lock = nullptr;
};

// following: whether the main display follows new text (otherwise the lock shows).
void vesk_paint_status_bar(vesk_bitmap &bitmap, const vesk_status_bar_model &model,
                           const vesk_status_bar_layout &layout, const vesk_glyph_font &font,
                           const vesk_status_bar_pictures &pictures, bool following,
                           const vesk_frame_flash *flash);

// What a mouse event at x does: unlock (a left press on the lock while not following), or the
// tooltip to show (null: none).
struct vesk_status_bar_hit {
  int unlock = 0;
  const char *tooltip = nullptr;
};
vesk_status_bar_hit vesk_status_bar_mouse(const vesk_status_bar_model &model,
                                          const vesk_status_bar_layout &layout, int x,
                                          bool left_press, bool following);
