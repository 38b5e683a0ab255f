// The geometry every window stands on: rectangles and sizes, the fixed sizes of the main window's
// blocks, the layout numbers and the function-key bar's width rule.
#pragma once

struct vesk_rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  constexpr vesk_rect() = default;
  constexpr vesk_rect(int x_, int y_, int w_, int h_) : x(x_), y(y_), width(w_), height(h_) {}
  bool contains(int px, int py) const {
    return px >= x && py >= y && px - x < width && py - y < height;
  }
  bool operator==(const vesk_rect &o) const {
    return x == o.x && y == o.y && width == o.width && height == o.height;
  }
  bool operator!=(const vesk_rect &o) const { return !(*this == o); }
};

// Fixed sizes of the window's blocks.
enum {
  VESK_DIRECTION_BLOCK_WIDTH = 97,
  VESK_DIRECTION_BLOCK_HEIGHT = 130,
  VESK_BOTTOM_BAR_HEIGHT = 46,
  VESK_STATUS_BAR_HEIGHT = 21,
  VESK_VITAL_ROW_HEIGHT = 21,
  VESK_LEFT_COLUMN_WIDTH = 160,
  VESK_LEFT_COLUMN_SPAN = 164, // with its margin
  VESK_LOGO_WIDTH = 192,
  VESK_LOGO_HEIGHT = 43,
};

struct vesk_size {
  int width = 0;
  int height = 0;
};

// Values of current_layout.
enum { VESK_LAYOUT_EMBEDDED = 0, VESK_LAYOUT_LEFT_TOP = 1, VESK_LAYOUT_LEFT_BOTTOM = 2 };

// Width of the function-key bar of height h: 8h - 10.
inline int vesk_fkey_bar_width(int height) { return 8 * height - 10; }
