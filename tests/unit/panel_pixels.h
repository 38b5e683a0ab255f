// Test helpers for painted panels: readable colours, counting colours in an area, and checking
// that a text was drawn at a place by drawing it on a reference bitmap.
#pragma once

#include "app/layout.h"
#include "drawing/bitmap.h"
#include "drawing/glyph_font.h"

#include <ostream>
#include <string>

inline void PrintTo(const vesk_color &c, std::ostream *os) {
  *os << "(" << c.red << ", " << c.green << ", " << c.blue << ")";
}

// Pixels of the colour inside the rectangle (clipped to the bitmap).
inline int count_colour(const vesk_bitmap &b, const vesk_rect &r, const vesk_color &colour) {
  int n = 0;
  for (int y = r.y; y < r.y + r.height; y++)
    for (int x = r.x; x < r.x + r.width; x++)
      if (x >= 0 && y >= 0 && x < b.width() && y < b.height() && b.get_pixel(x, y) == colour)
        n++;
  return n;
}

inline int count_colour(const vesk_bitmap &b, const vesk_color &colour) {
  return count_colour(b, vesk_rect(0, 0, b.width(), b.height()), colour);
}

// True when the area the text covers at (x, y) holds exactly the text drawn in colour on black
// (the font's glyphs are synthetic, so every pixel is predictable). rows: how many of the text's
// rows to compare (all when -1).
inline bool text_at(const vesk_bitmap &b, const vesk_glyph_font &font, const std::string &text,
                    int x, int y, const vesk_color &colour, int rows = -1) {
  vesk_bitmap reference(b.width(), b.height());
  reference.Clear(vesk_black);
  reference.DrawText(font, text.c_str(), (int)text.size(), x, y, colour, vesk_black);
  int w = 0, h = 0;
  reference.GetTextExtent(font, text.c_str(), (int)text.size(), &w, &h);
  if (w == 0)
    return false;
  if (rows >= 0 && rows < h)
    h = rows;
  for (int py = y; py < y + h; py++)
    for (int px = x; px < x + w; px++)
      if (b.get_pixel(px, py) != reference.get_pixel(px, py))
        return false;
  return true;
}
