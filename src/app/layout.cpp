// The main window's geometry: panels stacked from the bottom up beside an optional right column
// and left column; the background picture cache; the logo and web-address placement.
#include "app/layout.h"

#include <algorithm>
#include <cstdint>

#include "drawing/glyph_font.h"
#include "drawing/themes.h"
#include "support/log.h"

namespace {

// Keeps every placed rectangle at least one pixel on each side, so a width of -5 becomes 1.
int at_least_1(int v) { return v < 1 ? 1 : v; }

void place(vesk_layout_panel &panel, int x, int y, int width, int height) {
  panel.placed = 1;
  panel.rect = vesk_rect(x, y, at_least_1(width), at_least_1(height));
}

// Clamps the layout setting to 0..2, so -1 becomes 0 and 7 becomes 2.
int normalised_layout(int layout) { return layout < 0 ? 0 : (layout > 2 ? 2 : layout); }

} // namespace

// Example: hp bars and enemy bar on gives two rows. Only the exp display gives one row, and
// nothing enabled gives 0, so no vital panel is placed.
int vesk_vital_bars_height(int hpbar_enable, int exp_display, int enemy_hpbar_enable) {
  // Two rows only when the enemy bar runs above the hp, mana and move bars.
  if (enemy_hpbar_enable && hpbar_enable)
    return 2 * VESK_VITAL_ROW_HEIGHT;
  if (enemy_hpbar_enable || hpbar_enable || exp_display)
    return VESK_VITAL_ROW_HEIGHT;
  return 0;
}

vesk_layout vesk_compute_layout(const vesk_layout_input &in) {
  const vesk_layout_settings &s = in.settings;
  vesk_layout out;

  // If either client side is zero, both sides come from the saved size together.
  int W = in.client_width, H = in.client_height;
  if (W == 0 || H == 0) {
    W = in.saved_width;
    H = in.saved_height;
  }
  out.width = W;
  out.height = H;

  const int layout = normalised_layout(s.current_layout);
  const int aw = at_least_1(in.automap_width);
  const int ah = at_least_1(in.automap_height);
  const int gh = at_least_1(in.group_display_height);

  // An undocked map gets its own frame at the origin, sized like the map itself. It then takes no
  // room in the columns below, because map_on requires automap_docked.
  if (!s.automap_docked) {
    out.automap_in_frame = 1;
    place(out.map_frame, 0, 0, aw, ah);
    place(out.automap, 0, 0, aw, ah);
  }

  // Right column.
  const bool directions = s.direction_button_enable != 0;
  const bool hints = s.hint_button_enable != 0;
  out.direction_buttons.show = directions;
  out.hint_buttons.show = hints;
  // X is the right edge of the text stack. It stays W when there is no right column.
  int X = W;
  if (directions || hints) {
    // Both button blocks sit 2 pixels in from the right edge. The text stack ends 4 pixels left of
    // R, which leaves a 2-pixel gap before the blocks.
    const int R = W - VESK_DIRECTION_BLOCK_WIDTH;
    int T = 2;
    if (directions) {
      place(out.direction_buttons, R - 2, 2, VESK_DIRECTION_BLOCK_WIDTH,
            VESK_DIRECTION_BLOCK_HEIGHT);
      // The hint buttons start 2 pixels below the direction block, or at y 2 without it, and run
      // down to the window's bottom edge.
      T = VESK_DIRECTION_BLOCK_HEIGHT + 4;
    }
    if (hints)
      place(out.hint_buttons, R - 2, T, VESK_DIRECTION_BLOCK_WIDTH, H - T);
    X = R - 4;
  }

  // Left column.
  const bool map_on = s.automap_docked && s.automap_display;
  const bool group_on = s.group_status_display != 0;
  const bool bottom_bar = s.fkey_button_display || s.popup_display;
  // The map sits at the top with the group display 10 pixels below it (2 + ah + 10 = ah + 12). The
  // group display takes the map's width while the map is shown.
  if (layout == VESK_LAYOUT_LEFT_TOP) {
    int Y = 2, C = VESK_LEFT_COLUMN_WIDTH;
    if (map_on) {
      place(out.automap, 2, 2, aw, ah);
      Y = ah + 12;
      C = aw;
    }
    if (group_on)
      place(out.group_display, 2, Y, C, gh);
  } else if (layout == VESK_LAYOUT_LEFT_BOTTOM) {
    // The panels are stacked upward: the map's bottom is 2 pixels above the window's bottom, and
    // the group display ends 10 pixels above the map.
    int Y, C;
    if (map_on) {
      Y = H - 2 - ah;
      place(out.automap, 2, Y, aw, ah);
      Y -= 10;
      C = aw;
    } else {
      // Without the map the column sits on top of the bottom bar.
      Y = (bottom_bar ? H - VESK_BOTTOM_BAR_HEIGHT : H) - 2;
      C = VESK_LEFT_COLUMN_WIDTH;
    }
    if (group_on) {
      Y -= gh;
      place(out.group_display, 2, Y, C, gh);
    }
  }
  // L is the text stack's left edge. In the embedded layout the map and group display take no
  // column, so L stays 0.
  int L = 0;
  if (layout != VESK_LAYOUT_EMBEDDED)
    L = map_on ? aw + 4 : (group_on ? VESK_LEFT_COLUMN_SPAN : 0);
  // When the two columns meet or overlap, X is pushed to L + 1 so the usable width stays at least
  // 1.
  if (X <= L)
    X = L + 1;

  // Bottom bar: the full width, under the right column.
  int B = bottom_bar ? H - VESK_BOTTOM_BAR_HEIGHT : H;
  // B starts at the top of the bottom bar. The bar starts at L, and the popup bar runs on to W
  // beneath the right column.
  out.fkey_buttons.show = s.fkey_button_display != 0;
  const int fkey_width = vesk_fkey_bar_width(VESK_BOTTOM_BAR_HEIGHT);
  if (s.fkey_button_display)
    place(out.fkey_buttons, L, B, fkey_width, VESK_BOTTOM_BAR_HEIGHT);
  out.popup_bar.show = s.popup_display != 0;
  if (s.popup_display) {
    // The popup bar starts after the F-key buttons when they are shown, otherwise at L.
    const int px = s.fkey_button_display ? L + fkey_width : L;
    place(out.popup_bar, px, B, W - px, VESK_BOTTOM_BAR_HEIGHT);
  }

  // The text stack, from the bottom up.
  const int U = X - L;
  out.left_width = L;
  out.stack_right = X;
  out.usable_width = U;
  // Each panel below takes its height off B, so the order of these steps is their order upward
  // from the bottom bar: status bar, input line, then vital bars.
  if (s.status_bar) {
    B -= VESK_STATUS_BAR_HEIGHT;
    place(out.status_bar, L, B, U, VESK_STATUS_BAR_HEIGHT);
  }

  const int input_height = at_least_1(s.input_height);
  B -= input_height;
  place(out.input_line, L, B, U, input_height);

  out.vital_frame_mask = 15;
  out.vital_show_bars = s.hpbar_enable;
  out.vital_show_exp = s.exp_display;
  out.vital_show_enemy = s.enemy_hpbar_enable;
  const int vital_height = vesk_vital_bars_height(s.hpbar_enable, s.exp_display,
                                                  s.enemy_hpbar_enable);
  if (vital_height > 0) {
    B -= vital_height;
    place(out.vital_bars, L, B, U, vital_height);
  }

  // Example: height setting 30 and B = 500 give Hc = 150. A setting of 0 still gives 1, and 250 is
  // cut to B. Hc stays 0 otherwise, so the main display then starts at y 0.
  int Hc = 0;
  if (in.connection_state == 2 && s.channel_window_enable) {
    // 64-bit product: the percentage is not range-checked by the setter.
    int64_t h = int64_t(s.channel_window_height) * B / 100;
    Hc = h < 1 ? 1 : (h > B ? at_least_1(B) : int(h));
    place(out.channel_window, L, 0, U, Hc);
    out.channel_window.show = 1;
  } else {
    out.channel_window.show = 0;
  }

  // The main display fills what is left between the channel window and the top of the vital bars.
  // place keeps its height at least 1 even when B - Hc is 0 or less.
  place(out.main_display, L, Hc, U, B - Hc);
  return out;
}

// Mirrors vesk_compute_layout, finding the smallest client size at which the scrollback still
// holds VESK_MIN_TEXT_LINES lines and no column or bar overlaps.
vesk_size vesk_minimum_client_size(const vesk_layout_input &in, int line_height) {
  const vesk_layout_settings &s = in.settings;
  const int layout = normalised_layout(s.current_layout);
  const int line = at_least_1(line_height);
  const int aw = at_least_1(in.automap_width);
  const int ah = at_least_1(in.automap_height);
  const int gh = at_least_1(in.group_display_height);
  const bool map_on = s.automap_docked && s.automap_display;
  const bool group_on = s.group_status_display != 0;
  const bool directions = s.direction_button_enable != 0;
  const bool hints = s.hint_button_enable != 0;
  const int bottom = (s.fkey_button_display || s.popup_display) ? VESK_BOTTOM_BAR_HEIGHT : 0;

  // The scrollback: its lines inside the two-pixel frame; in layout 0 the map and the group
  // display sit in its top-right corner, so it holds them too.
  int text_width = 1, text_height = VESK_MIN_TEXT_LINES * line + 4;
  // With a text width of 0, both corner rectangles start at x 0. The lowest one's bottom edge then
  // gives the height the scrollback needs, and the wider panel plus 2 gives its width.
  if (layout == VESK_LAYOUT_EMBEDDED && (map_on || group_on)) {
    const vesk_text_corner corner = vesk_place_in_text_corner(0, aw, ah, map_on, gh);
    const vesk_rect &lowest = group_on ? corner.group : corner.automap;
    text_height = std::max(text_height, lowest.y + lowest.height);
    text_width = std::max(map_on ? aw : 0, group_on ? int(VESK_LEFT_COLUMN_WIDTH) : 0) + 2;
  }
  // Above the bars: the scrollback, under the channel window while that is shown. The layout
  // gives the channel window its percentage of this height, rounded down.
  int above = text_height;
  // The percentage is clamped to 1..99, which keeps both divisions below from dividing by zero.
  if (in.connection_state == 2 && s.channel_window_enable) {
    const int percent = std::min(std::max(s.channel_window_height, 1), 99);
    // Two lines plus 4 for the channel display, and a line plus 5 for its row of tabs.
    const int channel_height = 2 * line + 4 + line + 5; // its display, under its row of tabs
    // Lower bounds of the smallest height that serves both; the loop only walks the rounding.
    above = std::max({text_height + channel_height, (text_height - 1) * 100 / (100 - percent),
                      channel_height * 100 / percent});
    // Example: with text_height 100, channel_height 40 and 30 percent, the bounds are 140, 141 and
    // 133, so above starts at 141. The channel then gets 42 and leaves 99, which is too little, so
    // the loop moves to 142, which leaves 100.
    while (above - above * percent / 100 < text_height || above * percent / 100 < channel_height)
      above++;
  }
  int height = bottom + (s.status_bar ? VESK_STATUS_BAR_HEIGHT : 0) + at_least_1(s.input_height) +
               vesk_vital_bars_height(s.hpbar_enable, s.exp_display, s.enemy_hpbar_enable) + above;

  // The right column: the direction block and the first hint button, above the bottom bar.
  const int right = (directions || hints) ? VESK_DIRECTION_BLOCK_WIDTH + 4 : 0;
  // The right column must fit its top offset (direction block plus 4, or 2) and the first hint
  // button's room above the bottom bar.
  if (hints)
    height = std::max(height, (directions ? VESK_DIRECTION_BLOCK_HEIGHT + 4 : 2) + VESK_HINT_BUTTON_ROOM + bottom);
  else if (directions)
    height = std::max(height, 2 + VESK_DIRECTION_BLOCK_HEIGHT + bottom);

  // The left column, stacked from the top (layout 1) or from the bottom (layout 2).
  int left = 0;
  // With the map, the column is the map plus its margin and, if shown, the 10-pixel gap and group
  // display. Without the map, a bottom-stacked group display also sits on the bottom bar.
  if (layout != VESK_LAYOUT_EMBEDDED) {
    left = map_on ? aw + 4 : (group_on ? VESK_LEFT_COLUMN_SPAN : 0);
    int column = 0;
    if (map_on)
      column = ah + 2 + (group_on ? 10 + gh : 0);
    else if (group_on)
      column = 2 + gh + (layout == VESK_LAYOUT_LEFT_BOTTOM ? bottom : 0);
    height = std::max(height, column);
  }

  // The text stack between the columns, and the bottom bar's buttons from the left column on.
  int width = left + std::max(int(VESK_MIN_STACK_WIDTH), text_width) + right;
  // The bottom bar's buttons start at the left column's edge. Each minimum popup button counts as
  // the bar height minus 7 plus 4, after a 4-pixel lead.
  int bar_row = left;
  if (s.fkey_button_display)
    bar_row += vesk_fkey_bar_width(VESK_BOTTOM_BAR_HEIGHT);
  if (s.popup_display)
    bar_row += 4 + VESK_MIN_POPUP_BUTTONS * (VESK_BOTTOM_BAR_HEIGHT - 7 + 4);
  width = std::max(width, bar_row);

  vesk_size size;
  size.width = width;
  size.height = height;
  return size;
}

// Picks the screen holding the largest part of the window. If none overlaps it, the first screen
// is used. The window is shrunk to fit that screen and then moved inside it. Example: x 1900 and
// width 400 on a screen at 0 that is 1920 wide gives x 1520.
vesk_rect vesk_place_on_screen(const vesk_rect &window, const vesk_rect *screens, int count) {
  if (count < 1)
    return window;
  // The screen that holds the largest part of the window; 64-bit areas, as sizes come from a file.
  int best = 0;
  int64_t best_area = 0;
  for (int i = 0; i < count; i++) {
    const vesk_rect &s = screens[i];
    const int64_t w = std::min<int64_t>(int64_t(window.x) + window.width, int64_t(s.x) + s.width) -
                      std::max(window.x, s.x);
    const int64_t h = std::min<int64_t>(int64_t(window.y) + window.height, int64_t(s.y) + s.height) -
                      std::max(window.y, s.y);
    if (w > 0 && h > 0 && w * h > best_area) {
      best = i;
      best_area = w * h;
    }
  }
  const vesk_rect &s = screens[best];
  vesk_rect placed;
  placed.width = std::max(1, std::min(window.width, s.width));
  placed.height = std::max(1, std::min(window.height, s.height));
  placed.x = int(std::min<int64_t>(std::max(window.x, s.x), int64_t(s.x) + s.width - placed.width));
  placed.y = int(std::min<int64_t>(std::max(window.y, s.y), int64_t(s.y) + s.height - placed.height));
  return placed;
}

// --- background picture ---

int vesk_background::grown_size(int client, int old_size) {
  // Rounds up to the next multiple of 256 strictly above the larger of the client and old sizes:
  // 800 becomes 1024 and 1024 becomes 1280. The bitmap therefore never shrinks here.
  int m = std::max(std::max(client, old_size), 0);
  // Beyond what a bitmap may hold the result is only refused by create, never overflows.
  if (m > vesk_bitmap::max_side)
    m = vesk_bitmap::max_side;
  return 256 * (m / 256) + 256;
}

// Returns 1 when it rebuilt the picture. Returns 0 when nothing changed or creation failed; in
// that case the old bitmap and its recorded style and colours stay as they were.
int vesk_background::build_background(int client_width, int client_height, int style,
                                       const vesk_color *colors, int force) {
  if (!colors)
    colors = current_background_theme_colors();
  const int w = std::max(client_width, 0);
  const int h = std::max(client_height, 0);
  const bool large_enough = exists() && bitmap.width() >= w && bitmap.height() >= h;
  const bool same_look = style == built_style && colors[0] == built_colors[0] &&
                         colors[1] == built_colors[1] && colors[2] == built_colors[2];
  if (!force && large_enough && same_look)
    return 0;

  // Copy first: colors may point at built_colors.
  const vesk_color wanted[3] = {colors[0], colors[1], colors[2]};
  // Large enough but with a changed look, the picture is rebuilt at its current size.
  if (large_enough) {
    // Same size as before, so repeated theme changes never grow the bitmap.
    make_background(bitmap, bitmap.width(), bitmap.height(), style, wanted);
  } else {
    const int nw = grown_size(w, width());
    const int nh = grown_size(h, height());
    // The picture is built into a separate bitmap, so a failed creation leaves the old one in use.
    vesk_bitmap fresh(0, 0);
    if (!make_background(fresh, nw, nh, style, wanted)) {
      if (vesk_debug_level > 0)
        format_message("Error in vesk_background::build_background(), unable to create a %d x %d "
                       "background.\n",
                       nw, nh);
      return 0;
    }
    bitmap = std::move(fresh);
  }
  built_style = style;
  for (int i = 0; i < 3; i++)
    built_colors[i] = wanted[i];
  return 1;
}

// --- logo and web address ---

vesk_logo_placement vesk_place_logo(int current_layout, int client_width, int client_height,
                                    int logo_width, int logo_height, int text_width,
                                    int text_height) {
  // The logo and the address are centred on the middle of a block as wide as the wider of them,
  // and the address overlaps the logo's last 5 rows. Layout 2 puts the block top left, layout 1
  // bottom left, and layout 0 bottom right. The link rectangle covers the whole block.
  vesk_logo_placement p;
  const int lw = logo_width, lh = logo_height, tw = text_width, th = text_height;
  const int cw = client_width, ch = client_height;
  const int block = std::max(lw, tw);
  const int link_height = std::max(lh + th - 5, 0);
  const int a = block / 2;
  switch (normalised_layout(current_layout)) {
  case VESK_LAYOUT_LEFT_BOTTOM:
    p.logo_x = a - lw / 2;
    p.logo_y = 0;
    p.text_x = a - tw / 2;
    p.text_y = lh - 5;
    p.link = vesk_rect(0, 0, block, link_height);
    break;
  case VESK_LAYOUT_LEFT_TOP:
    p.logo_x = a - lw / 2;
    p.logo_y = ch - lh - th + 10;
    p.text_x = a - tw / 2;
    p.text_y = ch - th;
    p.link = vesk_rect(0, ch - link_height, block, link_height);
    break;
  default:
    p.logo_x = cw - a - lw / 2;
    p.logo_y = ch - lh - th + 10;
    p.text_x = cw - a - tw / 2;
    p.text_y = ch - th;
    p.link = vesk_rect(cw - block, ch - link_height, block, link_height);
    break;
  }
  return p;
}

namespace {

// Source over destination by the source's alpha, clipped.
void blend_over(vesk_bitmap &dest, const vesk_bitmap &src, int x, int y) {
  // x0 and y0 skip source pixels left of or above the destination, and x1 and y1 stop at its right
  // and bottom edges. Adding 127 before dividing by 255 rounds to the nearest value.
  const int x0 = std::max(0, -x), y0 = std::max(0, -y);
  const int x1 = std::min(src.width(), dest.width() - x);
  const int y1 = std::min(src.height(), dest.height() - y);
  for (int sy = y0; sy < y1; sy++)
    for (int sx = x0; sx < x1; sx++) {
      const int a = src.get_alpha(sx, sy);
      if (a == 0)
        continue;
      const vesk_color s = src.get_pixel(sx, sy);
      const vesk_color d = dest.get_pixel(x + sx, y + sy);
      dest.SetPixel(x + sx, y + sy, (s.red * a + d.red * (255 - a) + 127) / 255,
                    (s.green * a + d.green * (255 - a) + 127) / 255,
                    (s.blue * a + d.blue * (255 - a) + 127) / 255);
    }
}

} // namespace

int vesk_compose_window_picture(vesk_bitmap &picture, const vesk_background &background,
                                const vesk_bitmap *logo, const vesk_glyph_font *font,
                                const char *address, const vesk_logo_placement &place,
                                int client_width, int client_height) {
  return vesk_compose_window_band(picture, background, logo, font, address, place, client_width, 0,
                                  client_height);
}

// Draws a horizontal strip of the window picture starting at row top. The background is drawn
// shifted up by top, so the band shows rows top to top + h. Where the background falls short, the
// band is first cleared to black.
int vesk_compose_window_band(vesk_bitmap &band, const vesk_background &background, const vesk_bitmap *logo,
                             const vesk_glyph_font *font, const char *address,
                             const vesk_logo_placement &place, int client_width, int top, int band_height) {
  if (!background.exists()) {
    if (vesk_debug_level > 1)
      format_message("Error in vesk_mw::repaint_handler() - no background image?\n");
    return 0;
  }
  const int w = at_least_1(client_width), h = at_least_1(band_height);
  // The band is created again only when its size differs, so repeated paints at one size reuse it.
  if (!band.is_ok() || band.width() != w || band.height() != h)
    band.create(w, h);
  if (background.width() < w || background.height() < top + h)
    band.Clear(vesk_black);
  band.DrawBitmapIgnoreAlpha(background.bitmap, 0, -top);
  if (logo && logo->is_ok())
    blend_over(band, *logo, place.logo_x, place.logo_y - top);
  if (font && address)
    band.DrawText(*font, address, place.text_x, place.text_y - top, vesk_white, vesk_black);
  return 1;
}

// Both panels are right-aligned with a 2-pixel margin, and their x is clamped at 0. The group
// display sits 10 pixels below the map when the map is shown, otherwise at y 2.
vesk_text_corner vesk_place_in_text_corner(int text_width, int map_width, int map_height, bool map_shown,
                                           int group_height) {
  auto right_aligned = [text_width](int width) { return std::max(0, text_width - width - 2); };
  vesk_text_corner corner;
  corner.automap = vesk_rect(right_aligned(map_width), 2, map_width, map_height);
  const int group_y = map_shown ? 2 + map_height + 10 : 2;
  corner.group = vesk_rect(right_aligned(VESK_LEFT_COLUMN_WIDTH), group_y, VESK_LEFT_COLUMN_WIDTH, group_height);
  return corner;
}
