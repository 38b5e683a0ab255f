// Unit tests of vesk_bitmap: exact pixel results of each primitive, clipping at every edge,
// the alpha rule, the error messages, and text drawn from a glyph font.
#include "drawing/bitmap.h"
#include "drawing/glyph_font.h"
#include "log_fixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

// Readable colours in failure messages.
void PrintTo(const vesk_color &c, std::ostream *os) {
  *os << "(" << c.red << ", " << c.green << ", " << c.blue << ")";
}

namespace {

// Three distinct colours for background, outline ink and fill, so a picture legend can tell the
// three apart in one row string.
const vesk_color kBack(10, 20, 30);
const vesk_color kInk(200, 100, 50);
const vesk_color kFill(0, 90, 180);

// A picture of the bitmap, one string per row: each pixel shown by the character of the first
// legend colour it equals, '?' for any other.
std::vector<std::string> picture(const vesk_bitmap &b,
                                 const std::vector<std::pair<vesk_color, char>> &legend) {
  // Rows run top to bottom and columns left to right, so the result compares directly with the
  // expected string lists; legend order matters, since the first matching entry wins if two legend
  // colours are equal.
  std::vector<std::string> rows;
  for (int y = 0; y < b.height(); ++y) {
    std::string row;
    for (int x = 0; x < b.width(); ++x) {
      // Any pixel whose colour matches no legend entry stays '?', so an unexpected colour makes
      // the row comparison fail and shows where.
      char c = '?';
      for (const auto &entry : legend)
        if (b.get_pixel(x, y) == entry.first) {
          c = entry.second;
          break;
        }
      row += c;
    }
    rows.push_back(row);
  }
  return rows;
}

// Clear sets alpha to 255 as well as the colour (see OnlyClearAndClearAlphaWriteAlpha), so every
// pixel of the result is opaque.
vesk_bitmap filled(int w, int h, const vesk_color &c) {
  vesk_bitmap b(w, h);
  b.Clear(c);
  return b;
}

// Every pixel different, so any stray write shows.
void fill_pattern(vesk_bitmap &b, int ox, int oy) {
  // Each channel depends only on x + ox and y + oy, so pixel (x, y) of a bitmap filled with offset
  // (O, O) gets the same colour as pixel (x + O, y + O) of one filled with offset (0, 0).
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x)
      b.set_rgba(x, y, (x + ox) * 7 + 3, (y + oy) * 11 + 5, (x + ox + y + oy) * 5, 255);
}

// The walk exactly as described: step by step from the end with the smaller coordinate on the
// longer axis, every pixel through SetPixel.
void reference_line(vesk_bitmap &b, int x1, int y1, int x2, int y2, const vesk_color &c) {
  // Ties go to the x branch, so an exact diagonal walks along x.
  int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
  if (dx >= dy) {
    // Both ends are swapped together so each x stays paired with its y; the walk then always runs
    // towards larger x.
    if (x1 > x2) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
    // Half of dx as the starting error rounds the short axis to the nearest pixel; for (0,0) to
    // (3,1), err goes 1, 0, -1 (y becomes 1, err 2), 1, 0, setting (0,0), (1,0), (2,1), (3,1).
    int err = dx / 2, y = y1, ystep = y2 > y1 ? 1 : -1;
    // Inclusive bound, so both endpoints are drawn and equal endpoints draw one pixel.
    for (int x = x1; x <= x2; ++x) {
      // SetPixel ignores out-of-range coordinates (SetPixelIgnoredOutside), so this walk clips
      // pixel by pixel and serves as the reference for DrawLine's clipping.
      b.SetPixel(x, y, c);
      err -= dy;
      if (err < 0) {
        y += ystep;
        err += dx;
      }
    }
  } else {
    // The steep branch mirrors the one above with the axes exchanged, walking towards larger y.
    if (y1 > y2) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
    int err = dy / 2, x = x1, xstep = x2 > x1 ? 1 : -1;
    for (int y = y1; y <= y2; ++y) {
      b.SetPixel(x, y, c);
      err -= dx;
      if (err < 0) {
        x += xstep;
        err += dy;
      }
    }
  }
}

} // namespace

// Stride 64 is 16 pixels of 4 bytes each; a new bitmap is opaque black.
TEST(BitmapCreate, DefaultsAndLimits) {
  vesk_bitmap b;
  EXPECT_EQ(b.width(), 16);
  EXPECT_EQ(b.height(), 16);
  EXPECT_EQ(b.stride(), 64);
  EXPECT_EQ(b.get_alpha(15, 15), 255);
  EXPECT_EQ(b.get_pixel(3, 4), vesk_black);

  // create returns 1 on success and replaces the size.
  EXPECT_EQ(b.create(1, 1), 1);
  EXPECT_EQ(b.width(), 1);
  EXPECT_EQ(b.get_alpha(0, 0), 255);

  // Zero, negative and oversized sides are each refused.
  struct { int w, h; } refused[] = {{0, 5}, {5, 0}, {-3, 4}, {vesk_bitmap::max_side + 1, 1},
                                    {65536, 65536}};
  // After each refusal the bitmap is empty (not ok, width 0, no data), even though the previous
  // create left a valid 1 x 1 picture.
  for (auto c : refused) {
    EXPECT_EQ(b.create(c.w, c.h), 0) << c.w << "x" << c.h;
    EXPECT_FALSE(b.is_ok());
    EXPECT_EQ(b.width(), 0);
    EXPECT_EQ(b.data(), nullptr);
  }
}

TEST(BitmapCreate, BytesAreRedGreenBlueAlpha) {
  vesk_bitmap b(2, 2);
  b.Clear(vesk_color(1, 2, 3));
  b.SetPixel(1, 1, 9, 8, 7);
  const uint8_t *p = b.data();
  EXPECT_EQ(p[0], 1);
  EXPECT_EQ(p[1], 2);
  EXPECT_EQ(p[2], 3);
  EXPECT_EQ(p[3], 255);
  // One stride down and 4 bytes across is pixel (1, 1).
  const uint8_t *q = p + b.stride() + 4;
  EXPECT_EQ(q[0], 9);
  EXPECT_EQ(q[1], 8);
  EXPECT_EQ(q[2], 7);
}

// The INT_MIN and INT_MAX coordinates check that the bounds test cannot overflow.
TEST(BitmapPixels, SetPixelIgnoredOutside) {
  vesk_bitmap b = filled(4, 3, kBack);
  vesk_bitmap before = b;
  const int outside[][2] = {{-1, 0}, {0, -1}, {4, 0}, {0, 3}, {INT_MIN, 1}, {1, INT_MAX}};
  for (auto &p : outside)
    b.SetPixel(p[0], p[1], kInk);
  EXPECT_TRUE(b.same_pixels(before));
  // The last in-range corner is still written.
  b.SetPixel(3, 2, kInk);
  EXPECT_EQ(b.get_pixel(3, 2), kInk);
}

// Every primitive is run on a bitmap whose alpha is 77 throughout; any draw that wrote alpha would
// show a different value.
TEST(BitmapPixels, OnlyClearAndClearAlphaWriteAlpha) {
  vesk_synthetic_font font(3, 4);
  vesk_bitmap src(3, 3);
  const std::vector<std::function<void(vesk_bitmap &)>> draws = {
      [](vesk_bitmap &b) { b.SetPixel(1, 1, kInk); },
      [](vesk_bitmap &b) { b.DrawLine(0, 0, 7, 5, kInk); },
      [](vesk_bitmap &b) { b.DrawGradientLine(0, 0, 7, 5, kInk, kFill); },
      [](vesk_bitmap &b) { b.DrawFilledRectangle(0, 0, 7, 7, kInk); },
      [](vesk_bitmap &b) { b.DrawXGradientRectangle(0, 0, 7, 7, kInk, kFill); },
      [](vesk_bitmap &b) { b.DrawYGradientRectangle(0, 0, 7, 7, kInk, kFill); },
      [](vesk_bitmap &b) { b.DrawFilledCircle(4, 4, 3, kInk); },
      [](vesk_bitmap &b) {
        vesk_point p[3] = {{0, 0}, {7, 3}, {2, 7}};
        b.DrawPolygon(3, p, 0, 0, kInk, kFill);
      },
      [](vesk_bitmap &b) { b.DrawFrame(8, 8, VESK_FRAME_ALL); },
      [](vesk_bitmap &b) { b.DrawBorder(kInk, 8, 8); },
      [&](vesk_bitmap &b) { b.DrawBitmapIgnoreAlpha(src, 2, 2); },
      [&](vesk_bitmap &b) { b.DrawBitmapUseAlpha(src, 2, 2); },
      [&](vesk_bitmap &b) { b.DrawText(font, "Ab", 1, 1, kInk, kFill); },
      [&](vesk_bitmap &b) { b.DrawTextTransparent(font, "Ab", 1, 1, kInk); },
  };
  // The lambdas capture src by reference, so this transparent source pixel is already there when
  // they run; even the alpha-using copy must keep the destination alpha.
  src.set_rgba(0, 0, 1, 2, 3, 0);
  for (size_t i = 0; i < draws.size(); ++i) {
    // A fresh bitmap for each draw, so one draw's output cannot hide another's.
    vesk_bitmap b(8, 8);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        b.set_rgba(x, y, 0, 0, 0, 77);
    draws[i](b);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        ASSERT_EQ(b.get_alpha(x, y), 77) << "draw " << i << " at " << x << "," << y;
  }
  // ClearAlpha sets alpha to 255 and keeps the colour; Clear sets both colour and alpha.
  vesk_bitmap b(2, 1);
  b.set_rgba(0, 0, 5, 6, 7, 0);
  b.ClearAlpha();
  EXPECT_EQ(b.get_alpha(0, 0), 255);
  EXPECT_EQ(b.get_pixel(0, 0), vesk_color(5, 6, 7));
  b.set_rgba(1, 0, 5, 6, 7, 0);
  b.Clear(kInk);
  EXPECT_EQ(b.get_alpha(1, 0), 255);
  EXPECT_EQ(b.get_pixel(1, 0), kInk);
}

TEST(BitmapErrors, PrimitivesWithoutPixelDataLogAndSkip) {
  // The log collects the messages at level 2; each call below on an empty bitmap is expected to
  // add one line, in call order.
  scoped_debug_log log(2);
  vesk_bitmap empty(0, 0);
  vesk_bitmap good(2, 2);
  // A copy of the good bitmap shows that calls with an empty source leave the destination
  // unchanged.
  vesk_bitmap good_before = good;
  empty.Clear(kInk);
  empty.ClearAlpha();
  empty.DrawFilledCircle(0, 0, 3, kInk);
  empty.DrawFilledRectangle(0, 0, 3, 3, kInk);
  empty.DrawXGradientRectangle(0, 0, 3, 3, kInk, kFill);
  empty.DrawYGradientRectangle(0, 0, 3, 3, kInk, kFill);
  // When the argument bitmap is empty the message names "src"; when the bitmap drawn on is empty
  // it names "dest".
  good.DrawTextGlyph(empty, 0, 0, kInk, kFill);
  empty.DrawTextGlyph(good, 0, 0, kInk, kFill);
  good.DrawTextGlyphTransparent(empty, 0, 0, kInk);
  empty.DrawTextGlyphTransparent(good, 0, 0, kInk);
  good.DrawBitmapIgnoreAlpha(empty, 0, 0);
  empty.DrawBitmapIgnoreAlpha(good, 0, 0);
  good.DrawBitmapUseAlpha(empty, 0, 0);
  empty.DrawBitmapUseAlpha(good, 0, 0);
  EXPECT_TRUE(good.same_pixels(good_before));
  const char *expected[] = {
      "Error in vesk_bitmap::Clear(), pixel data failed?\n",
      "Error in vesk_bitmap::ClearAlpha(), pixel data failed?\n",
      "Error in vesk_bitmap::DrawFilledCircle(), pixel data failed?\n",
      "Error in vesk_bitmap::DrawFilledRectangle(), pixel data failed?\n",
      "Error in vesk_bitmap::DrawXGradientRectangle(), pixel data failed?\n",
      "Error in vesk_bitmap::DrawYGradientRectangle(), pixel data failed?\n",
      "Error in vesk_bitmap::DrawTextGlyph(), pixel data src failed?\n",
      "Error in vesk_bitmap::DrawTextGlyph(), pixel data dest failed?\n",
      "Error in vesk_bitmap::DrawTextGlyphTransparent(), pixel data src failed?\n",
      "Error in vesk_bitmap::DrawTextGlyphTransparent(), pixel data dest failed?\n",
      "Error in vesk_bitmap::DrawBitmapIgnoreAlpha(), pixel data src failed?\n",
      "Error in vesk_bitmap::DrawBitmapIgnoreAlpha(), pixel data dest failed?\n",
      "Error in vesk_bitmap::DrawBitmapUseAlpha(), pixel data src failed?\n",
      "Error in vesk_bitmap::DrawBitmapUseAlpha(), pixel data dest failed?\n",
  };
  // The messages are joined and compared as one string, so their count and order both count.
  std::string all;
  for (const char *e : expected)
    all += e;
  EXPECT_EQ(log.text(), all);
}

TEST(BitmapErrors, PixelDataMessagesNeedLevelAboveOne) {
  // At level 1 the pixel data messages stay silent, unlike the polygon point-count messages, which
  // already appear at level 1.
  scoped_debug_log log(1);
  vesk_bitmap empty(0, 0);
  empty.Clear(kInk);
  empty.DrawFilledRectangle(0, 0, 1, 1, kInk);
  EXPECT_EQ(log.text(), "");
}

TEST(BitmapRectangle, CornersInAnyOrder) {
  // Each pair of opposite corners, in every order, gives the same rectangle with both ends
  // inclusive: 2..5 is four columns and four rows.
  const int corners[][4] = {{5, 5, 2, 2}, {2, 2, 5, 5}, {5, 2, 2, 5}, {2, 5, 5, 2}};
  const std::vector<std::string> expected = {
      "........", "........", "..####..", "..####..", "..####..", "..####..", "........",
  };
  for (auto &c : corners) {
    vesk_bitmap b = filled(8, 7, kBack);
    b.DrawFilledRectangle(c[0], c[1], c[2], c[3], kInk);
    EXPECT_EQ(picture(b, {{kBack, '.'}, {kInk, '#'}}), expected)
        << c[0] << "," << c[1] << "," << c[2] << "," << c[3];
  }
}

// Each case lists the rows of a 5 x 4 bitmap after the line; swapped endpoints give the same
// pixels.
TEST(BitmapLine, PixelSets) {
  struct Case {
    int x1, y1, x2, y2;
    std::vector<std::string> rows;
  } cases[] = {
      {0, 0, 3, 1, {"##...", "..##.", ".....", "....."}},
      {3, 1, 0, 0, {"##...", "..##.", ".....", "....."}},
      {2, 2, 2, 2, {".....", ".....", "..#..", "....."}},
      {0, 0, 1, 3, {"#....", "#....", ".#...", ".#..."}},
      {1, 3, 0, 0, {"#....", "#....", ".#...", ".#..."}},
      {0, 3, 3, 0, {"...#.", "..#..", ".#...", "#...."}},
      {4, 2, 0, 2, {".....", ".....", "#####", "....."}},
      {4, 0, 4, 3, {"....#", "....#", "....#", "....#"}},
      // Far ends: only the visible steps are drawn, on the same pixels as the full walk.
      {INT_MIN, 0, INT_MAX, 0, {"#####", ".....", ".....", "....."}},
      {INT_MIN, INT_MIN, INT_MAX, INT_MAX, {"#....", ".#...", "..#..", "...#."}},
  };
  // The bitmap is refilled for each case so cases cannot leak into each other.
  for (const Case &c : cases) {
    vesk_bitmap b = filled(5, 4, kBack);
    b.DrawLine(c.x1, c.y1, c.x2, c.y2, kInk);
    EXPECT_EQ(picture(b, {{kBack, '.'}, {kInk, '#'}}), c.rows)
        << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
  }
}

// The clipped walk must set exactly the pixels a naive walk with per-pixel clipping sets, for
// lines that start, end or pass outside on every side.
TEST(BitmapLine, ClippedWalkMatchesStepByStepWalk) {
  // A fixed seed makes every run draw the same 3000 lines, so a failure repeats with the printed
  // endpoints.
  uint32_t state = 12345;
  auto next = [&](int n) {
    state = state * 1664525u + 1013904223u;
    // Shifting by 8 drops the low bits of the generator state before taking the remainder.
    return int((state >> 8) % uint32_t(n));
  };
  for (int i = 0; i < 3000; ++i) {
    // The first 1500 lines keep endpoints within 40 of the bitmap; the rest reach 3000 away, so
    // most of them start and end far outside.
    const int range = i < 1500 ? 40 : 3000;
    int c[4];
    for (int &v : c)
      v = next(2 * range + 1) - range + 10;
    vesk_bitmap fast = filled(20, 13, kBack), slow = filled(20, 13, kBack);
    fast.DrawLine(c[0], c[1], c[2], c[3], kInk);
    reference_line(slow, c[0], c[1], c[2], c[3], kInk);
    // ASSERT stops at the first mismatch so only one set of endpoints is reported.
    ASSERT_TRUE(fast.same_pixels(slow)) << c[0] << "," << c[1] << " to " << c[2] << "," << c[3];
  }
}

// Each expected value is k times the step, divided by 256 and rounded down, where k counts pixels
// from the first point: for 0..3 the step is 16320, giving 0, 63, 127, 191.
TEST(BitmapGradientLine, ValuesAndDirection) {
  struct Case {
    int x1, x2;
    int expected[6]; // red of columns 0..5, -1 = untouched
  } cases[] = {
      {0, 3, {0, 63, 127, 191, -1, -1}},      // step 255*256/4
      {3, 0, {191, 127, 63, 0, -1, -1}},      // walks from the first point
      {-2, 3, {85, 127, 170, 212, -1, -1}},   // step 255*256/6, first two steps hidden
      {2, 2, {-1, -1, 0, -1, -1, -1}},        // one pixel in the first colour
      {5, 5000, {-1, -1, -1, -1, -1, 0}},     // step 0 over a long line
  };
  // For -2..3 the step is 10880 and column 0 is the third pixel: 2 * 10880 / 256 = 85, then 127,
  // 170, 212.
  for (const Case &c : cases) {
    vesk_bitmap b = filled(6, 1, vesk_color(7, 7, 7));
    b.DrawGradientLine(c.x1, 0, c.x2, 0, vesk_black, vesk_white);
    for (int x = 0; x < 6; ++x) {
      const vesk_color p = b.get_pixel(x, 0);
      if (c.expected[x] < 0)
        EXPECT_EQ(p, vesk_color(7, 7, 7)) << c.x1 << "->" << c.x2 << " column " << x;
      else
        EXPECT_EQ(p, vesk_color(c.expected[x], c.expected[x], c.expected[x]))
            << c.x1 << "->" << c.x2 << " column " << x;
    }
  }
  // Steep: the same walk along y, the other axis following the error term.
  vesk_bitmap b = filled(2, 4, kBack);
  // The walk along y moves x once the error term goes negative: dy = 3, dx = 1, err 1, 0, -1, so x
  // steps to 1 on reaching row 2; the values are 0, 63, 127, 191 as in the horizontal case.
  b.DrawGradientLine(0, 0, 1, 3, vesk_color(0, 0, 0), vesk_color(0, 255, 0));
  EXPECT_EQ(b.get_pixel(0, 0), vesk_color(0, 0, 0));
  EXPECT_EQ(b.get_pixel(0, 1), vesk_color(0, 63, 0));
  EXPECT_EQ(b.get_pixel(1, 2), vesk_color(0, 127, 0));
  EXPECT_EQ(b.get_pixel(1, 3), vesk_color(0, 191, 0));
  // Pixel (1, 0) lies off the walk and keeps the background.
  EXPECT_EQ(b.get_pixel(1, 0), kBack);
}

TEST(BitmapGradientRectangle, ValuesAcrossAndDown) {
  // Three columns from black to white: the last falls short of white.
  vesk_bitmap x = filled(5, 3, kBack);
  // Corners given in reverse order still fill columns 1..3 and rows 0..2; the expected 63, 127,
  // 191 are 1, 2 and 3 steps of 255 * 256 / 4, so even the first column is one step along.
  x.DrawXGradientRectangle(3, 2, 1, 0, vesk_black, vesk_white);
  vesk_bitmap y = filled(3, 5, kBack);
  y.DrawYGradientRectangle(2, 3, 0, 1, vesk_black, vesk_white);
  // The Y form gives the same values down rows 1..3.
  const int values[3] = {63, 127, 191};
  for (int k = 0; k < 3; ++k) {
    for (int r = 0; r < 3; ++r) {
      EXPECT_EQ(x.get_pixel(1 + k, r), vesk_color(values[k], values[k], values[k]));
      EXPECT_EQ(y.get_pixel(r, 1 + k), vesk_color(values[k], values[k], values[k]));
    }
    // The columns and rows on either side of the rectangle keep the background.
    EXPECT_EQ(x.get_pixel(0, k), kBack);
    EXPECT_EQ(x.get_pixel(4, k), kBack);
    EXPECT_EQ(y.get_pixel(k, 0), kBack);
    EXPECT_EQ(y.get_pixel(k, 4), kBack);
  }
  // Falling gradient and per-component steps over 2 columns: n = 3, steps -/+ 255 * 256 / 3.
  vesk_bitmap f = filled(2, 1, kBack);
  // Each component gets its own step: red 65280 - 21760 = 43520, which is 170, then 85; green
  // 21760, which is 85, then 170; blue stays 100.
  f.DrawXGradientRectangle(0, 0, 1, 0, vesk_color(255, 0, 100), vesk_color(0, 255, 100));
  EXPECT_EQ(f.get_pixel(0, 0), vesk_color(170, 85, 100));
  EXPECT_EQ(f.get_pixel(1, 0), vesk_color(85, 170, 100));
}

TEST(BitmapGradientRectangle, ClippedGradientCountsFromTheFirstVisibleColumnOrRow) {
  // Columns -1..1 black to white (n = 4, steps of 63.75): the first visible column takes the
  // first step, whatever was cut off to its left.
  vesk_bitmap b = filled(4, 2, kBack);
  // Rows 0..5 are clipped to the two rows present, and each gets the same column values.
  b.DrawXGradientRectangle(-1, 0, 1, 5, vesk_black, vesk_white);
  EXPECT_EQ(b.get_pixel(0, 0), vesk_color(63, 63, 63));
  EXPECT_EQ(b.get_pixel(1, 1), vesk_color(127, 127, 127));
  EXPECT_EQ(b.get_pixel(2, 0), kBack);
  vesk_bitmap c = filled(2, 4, kBack);
  // Rows -2..0 clipped to row 0: it takes the first step, 63, not the third.
  c.DrawYGradientRectangle(0, -2, 0, 0, vesk_black, vesk_white);
  EXPECT_EQ(c.get_pixel(0, 0), vesk_color(63, 63, 63));
  EXPECT_EQ(c.get_pixel(1, 0), kBack);
  EXPECT_EQ(c.get_pixel(0, 1), kBack);
}

// Each case lists the seven rows of a 7 x 7 bitmap after the circle.
TEST(BitmapCircle, Rows) {
  struct Case {
    int x, y, r;
    std::vector<std::string> rows;
  } cases[] = {
      {3, 3, 2, {".......", "..###..", ".#####.", ".#####.", ".#####.", "..###..", "......."}},
      {3, 3, 0, {".......", ".......", ".......", "...#...", ".......", ".......", "......."}},
      {3, 3, -5, {".......", ".......", ".......", "...#...", ".......", ".......", "......."}},
      {0, 0, 2, {"###....", "###....", "##.....", ".......", ".......", ".......", "......."}},
      {6, 7, 1, {".......", ".......", ".......", ".......", ".......", ".......", ".....##"}},
      {3, 3, INT_MAX, {"#######", "#######", "#######", "#######", "#######", "#######",
                       "#######"}},
  };
  for (const Case &c : cases) {
    vesk_bitmap b = filled(7, 7, kBack);
    b.DrawFilledCircle(c.x, c.y, c.r, kInk);
    EXPECT_EQ(picture(b, {{kBack, '.'}, {kInk, '#'}}), c.rows) << c.x << "," << c.y << " r " << c.r;
  }
}

TEST(BitmapPolygon, TriangleRowsAndOffset) {
  const vesk_point tri[3] = {{0, 0}, {4, 4}, {0, 4}};
  // Rows 1..4 are filled from 0 to y; the outline then covers column 0, the diagonal and row 4,
  // and row 0 has the outline only.
  const std::vector<std::string> expected = {
      "o......", "oo.....", "ofo....", "offo...", "ooooo..", ".......",
  };
  vesk_bitmap b = filled(7, 6, kBack);
  // The offsets shift every point; with offset 0 the outline covers the edges and the fill only
  // the inside.
  b.DrawPolygon(3, tri, 0, 0, kInk, kFill);
  EXPECT_EQ(picture(b, {{kBack, '.'}, {kInk, 'o'}, {kFill, 'f'}}), expected);

  vesk_bitmap shifted = filled(7, 6, kBack);
  // Offset (2, 1) moves the whole picture two right and one down; its last row exactly reaches the
  // right edge.
  shifted.DrawPolygon(3, tri, 2, 1, kInk, kFill);
  const std::vector<std::string> moved = {
      ".......", "..o....", "..oo...", "..ofo..", "..offo.", "..ooooo",
  };
  EXPECT_EQ(picture(shifted, {{kBack, '.'}, {kInk, 'o'}, {kFill, 'f'}}), moved);

  // With the outline in the background colour the fill itself shows: nothing on its top row.
  vesk_bitmap fill_only = filled(7, 6, kBack);
  // The outline colour (1, 1, 1) is none of the three legend colours, so only pixels strictly
  // inside are checked: (1, 2), (1, 3) and (2, 3).
  fill_only.DrawPolygon(3, tri, 0, 0, vesk_color(1, 1, 1), kFill);
  for (int y = 1; y <= 3; ++y)
    for (int x = 1; x < y; ++x)
      EXPECT_EQ(fill_only.get_pixel(x, y), kFill) << x << "," << y;
}

TEST(BitmapPolygon, ConcaveShapePairsEdges) {
  // A "U": the notch between x = 2 and x = 4 from row 3 down stays empty.
  const vesk_point u[8] = {{0, 0}, {6, 0}, {6, 6}, {4, 6}, {4, 2}, {2, 2}, {2, 6}, {0, 6}};
  vesk_bitmap b = filled(8, 8, kBack);
  // Edges are paired along each row, so the rows crossing the notch get two separate spans.
  b.DrawPolygon(8, u, 0, 0, kInk, kFill);
  const std::vector<std::string> expected = {
      "ooooooo.", "offfffo.", "ofooofo.", "ofo.ofo.", "ofo.ofo.", "ofo.ofo.", "ooo.ooo.",
      "........",
  };
  EXPECT_EQ(picture(b, {{kBack, '.'}, {kInk, 'o'}, {kFill, 'f'}}), expected);
}

TEST(BitmapPolygon, PointCountLimits) {
  // All points lie within 0..6 by 0..4, inside the 8 x 8 bitmap, so an accepted polygon changes
  // pixels.
  std::vector<vesk_point> many(1000);
  for (int i = 0; i < 1000; ++i)
    many[size_t(i)] = {i % 7, (i * 3) % 5};
  {
    scoped_debug_log log(1);
    vesk_bitmap b = filled(8, 8, kBack);
    vesk_bitmap before = b;
    // 1000 points is refused ("max is 1000"), as are 2 points; neither call draws anything.
    b.DrawPolygon(1000, many.data(), 0, 0, kInk, kFill);
    b.DrawPolygon(2, many.data(), 0, 0, kInk, kFill);
    EXPECT_TRUE(b.same_pixels(before));
    EXPECT_EQ(log.text(),
              "Error in vesk_bitmap::DrawPolygon(), got 1000 points, max is 1000.\n"
              "Error in vesk_bitmap::DrawPolygon(), only got 2 points, need a minimum of 3.\n");
    // 999 points is accepted and draws.
    b.DrawPolygon(999, many.data(), 0, 0, kInk, kFill);
    EXPECT_FALSE(b.same_pixels(before));
  }
  {
    // At level 0 the same refusal logs nothing.
    scoped_debug_log log(0);
    vesk_bitmap b(4, 4);
    b.DrawPolygon(1000, many.data(), 0, 0, kInk, kFill);
    EXPECT_EQ(log.text(), "");
  }
}

TEST(BitmapFrame, Sides) {
  // Without a colour argument the frame uses white and grey: left and right sides are two columns,
  // white outside and grey inside, while top and bottom are one white row.
  const vesk_color W = vesk_white, G = vesk_grey;
  struct Case {
    int sides;
    bool coloured;
    std::vector<std::string> rows;
  } cases[] = {
      {VESK_FRAME_LEFT, false, {"WG....", "WG....", "WG....", "WG...."}},
      {VESK_FRAME_RIGHT, false, {"....GW", "....GW", "....GW", "....GW"}},
      {VESK_FRAME_TOP, false, {"WWWWWW", "......", "......", "......"}},
      {VESK_FRAME_BOTTOM, false, {"......", "......", "......", "WWWWWW"}},
      {VESK_FRAME_ALL, false, {"WWWWWW", "WG..GW", "WG..GW", "WWWWWW"}},
      {VESK_FRAME_LEFT | VESK_FRAME_BOTTOM, true, {"cc....", "cc....", "cc....", "cccccc"}},
      {VESK_FRAME_RIGHT | VESK_FRAME_TOP, true, {"cccccc", "....cc", "....cc", "....cc"}},
      {0, true, {"......", "......", "......", "......"}},
  };
  for (const Case &c : cases) {
    vesk_bitmap b = filled(7, 5, kBack);
    // With a colour the sides are drawn in that colour only, still two columns wide at the left
    // and right.
    if (c.coloured)
      b.DrawFrame(6, 4, c.sides, kInk);
    else
      b.DrawFrame(6, 4, c.sides);
    std::vector<std::string> rows = picture(b, {{kBack, '.'}, {W, 'W'}, {G, 'G'}, {kInk, 'c'}});
    // The area is 6 x 4 inside a 7 x 5 bitmap: the last column and row stay untouched.
    EXPECT_EQ(rows[4], ".......") << c.sides;
    // Each row's last character is checked and removed, then the extra row, leaving the 6 x 4 area
    // for comparison.
    for (auto &r : rows) {
      EXPECT_EQ(r.back(), '.') << c.sides;
      r.pop_back();
    }
    rows.pop_back();
    EXPECT_EQ(rows, c.rows) << "sides " << c.sides;
  }
}

TEST(BitmapBorder, CutCorners) {
  vesk_bitmap b = filled(6, 5, kBack);
  // The corners of the 5 x 4 area are black instead of the border colour.
  b.DrawBorder(kInk, 5, 4);
  EXPECT_EQ(picture(b, {{kBack, '.'}, {kInk, '#'}, {vesk_black, 'k'}}),
            (std::vector<std::string>{"k###k.", "#...#.", "#...#.", "k###k.", "......"}));
}

TEST(BitmapBevel, Modes) {
  // dark is half of face in each component; light is brighter, each component limited to 255.
  const vesk_color face(100, 50, 200);
  const vesk_color light(198, 123, 255), dark(50, 25, 100);
  const std::vector<std::string> raised = {
      "cLLLLLc", "LLLLLDc", "LLccDDc", "LLDDDDc", "LDDDDDc", "ccccccc",
  };
  struct Case {
    int mode;
    bool raised;
  } cases[] = {{VESK_BEVEL_RAISED, true}, {VESK_BEVEL_SUNKEN, false}, {7, false}, {-1, false}};
  for (const Case &c : cases) {
    vesk_bitmap b = filled(7, 6, kBack);
    b.DrawBevel(face, 6, 5, c.mode);
    // Sunken is the raised picture with light and dark exchanged, so one expected picture serves
    // both through swapped legends.
    const auto legend = c.raised
                            ? std::vector<std::pair<vesk_color, char>>{{face, 'c'}, {light, 'L'}, {dark, 'D'}}
                            : std::vector<std::pair<vesk_color, char>>{{face, 'c'}, {dark, 'L'}, {light, 'D'}};
    // The expected picture contains no '.', so no pixel keeps the background: face covers the last
    // column and row too, outside the 6 x 5 edges.
    EXPECT_EQ(picture(b, legend), raised) << "mode " << c.mode;
  }
  vesk_bitmap flat = filled(7, 6, kBack);
  flat.DrawBevel(face, 6, 5, VESK_BEVEL_NONE);
  // With VESK_BEVEL_NONE the whole bitmap is face.
  EXPECT_TRUE(flat.same_pixels(filled(7, 6, face)));
}

TEST(BitmapCopy, IgnoreAlphaAndUseAlpha) {
  vesk_bitmap src(3, 1);
  src.set_rgba(0, 0, 255, 255, 255, 128);
  src.set_rgba(1, 0, 200, 100, 50, 0);
  src.set_rgba(2, 0, 255, 255, 255, 255);

  // Each expected value equals the source colour times its alpha divided by 256, rounded down: 255
  // * 128 / 256 = 127, alpha 0 gives 0, and 255 * 255 / 256 = 254; the white underneath adds
  // nothing.
  vesk_bitmap over_white = filled(4, 1, vesk_white);
  over_white.set_rgba(3, 0, 255, 255, 255, 9);
  over_white.DrawBitmapUseAlpha(src, 1, 0);
  EXPECT_EQ(over_white.get_pixel(0, 0), vesk_white);
  EXPECT_EQ(over_white.get_pixel(1, 0), vesk_color(127, 127, 127)); // half-transparent white
  EXPECT_EQ(over_white.get_pixel(2, 0), vesk_black);                 // nothing shows through
  EXPECT_EQ(over_white.get_pixel(3, 0), vesk_color(254, 254, 254)); // alpha 255 is 255/256
  // The destination alpha of 9 survives the alpha-using copy.
  EXPECT_EQ(over_white.get_alpha(3, 0), 9);

  vesk_bitmap plain = filled(4, 1, vesk_white);
  plain.set_rgba(2, 0, 1, 1, 1, 9);
  // The colour is copied even where source alpha is 0, and destination alpha stays 9.
  plain.DrawBitmapIgnoreAlpha(src, 1, 0);
  EXPECT_EQ(plain.get_pixel(1, 0), vesk_white);
  EXPECT_EQ(plain.get_pixel(2, 0), vesk_color(200, 100, 50));
  EXPECT_EQ(plain.get_alpha(2, 0), 9);

  // Onto itself, shifted: reads the picture as it was before the copy.
  vesk_bitmap self(4, 1);
  // Reds 0, 10, 20, 30 before the copy; a copy that read pixels already overwritten would smear 0
  // across the row.
  for (int x = 0; x < 4; ++x)
    self.set_rgba(x, 0, x * 10, 0, 0, 255);
  self.DrawBitmapIgnoreAlpha(self, 1, 0);
  EXPECT_EQ(self.get_pixel(1, 0).red, 0);
  EXPECT_EQ(self.get_pixel(2, 0).red, 10);
  EXPECT_EQ(self.get_pixel(3, 0).red, 20);
}

TEST(BitmapGlyph, BlendingFormulas) {
  // The expected values fit (colour * t + other * (255 - t)) / 256 rounded down, for example (200
  // * 128 + 100 * 127) / 256 = 149; at t = 0 the other colour comes out unchanged.
  struct Case {
    int t;
    vesk_color colour, other; // foreground / background, or colour / destination
    vesk_color opaque, transparent;
  } cases[] = {
      {0, {200, 100, 50}, {10, 20, 30}, {10, 20, 30}, {10, 20, 30}},
      {255, {255, 255, 255}, {0, 0, 0}, {254, 254, 254}, {254, 254, 254}},
      {128, {200, 100, 50}, {100, 20, 250}, {149, 59, 149}, {149, 59, 149}},
      {1, {255, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
      {63, {0, 0, 0}, {255, 255, 255}, {191, 191, 191}, {191, 191, 191}},
  };
  for (const Case &c : cases) {
    vesk_bitmap glyph(1, 1);
    // Only green carries the coverage.
    glyph.set_rgba(0, 0, 255 - c.t, c.t, 77, 0);
    // The opaque form starts on (1, 2, 3) and must paint the background colour itself; the
    // transparent form starts on the other colour as destination.
    vesk_bitmap opaque = filled(1, 1, vesk_color(1, 2, 3));
    opaque.DrawTextGlyph(glyph, 0, 0, c.colour, c.other);
    EXPECT_EQ(opaque.get_pixel(0, 0), c.opaque) << "t " << c.t;
    vesk_bitmap transparent = filled(1, 1, c.other);
    transparent.DrawTextGlyphTransparent(glyph, 0, 0, c.colour);
    EXPECT_EQ(transparent.get_pixel(0, 0), c.transparent) << "t " << c.t;
  }
}

TEST(BitmapGlyph, OpaquePaintsWholeRectangleTransparentOnlyInk) {
  // Full coverage at (1, 0) and (2, 1); every other glyph pixel has coverage 0.
  vesk_bitmap glyph(3, 2);
  glyph.set_rgba(1, 0, 0, 255, 0, 255);
  glyph.set_rgba(2, 1, 0, 255, 0, 255);
  vesk_bitmap a = filled(5, 4, kBack);
  a.DrawTextGlyph(glyph, 1, 1, vesk_white, vesk_blue);
  // Full coverage gives 254, not 255, from the divide by 256; zero coverage gives exactly the
  // background.
  const vesk_color ink(254, 254, 254);
  EXPECT_EQ(picture(a, {{kBack, '.'}, {vesk_blue, 'b'}, {ink, '#'}}),
            (std::vector<std::string>{".....", ".b#b.", ".bb#.", "....."}));
  vesk_bitmap t = filled(5, 4, kBack);
  // The transparent form writes only the covered pixels and leaves the background between them.
  t.DrawTextGlyphTransparent(glyph, 1, 1, vesk_white);
  EXPECT_EQ(picture(t, {{kBack, '.'}, {vesk_color(254, 254, 254), '#'}}),
            (std::vector<std::string>{".....", "..#..", "...#.", "....."}));
}

// Any primitive drawn on a small bitmap must give exactly the pixels that the same primitive,
// shifted, gives on a large one: clipping never changes what is drawn where it is visible, and
// never touches anything outside (AddressSanitizer watches the writes).
TEST(BitmapClipping, SmallBitmapIsAWindowOntoALargeOne) {
  // The large bitmap has a margin of 30 around a 12 x 12 window, wide enough for every shape below
  // to fit entirely inside it.
  const int S = 12, O = 30, L = S + 2 * O;
  vesk_synthetic_font fixed(5, 7);
  vesk_synthetic_font prop(vesk_synthetic_font::proportional_width, 9);
  vesk_bitmap src(7, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x)
      src.set_rgba(x, y, x * 30, y * 50, 99, (x * 37 + y * 11) % 256);
  // Glyph coverage differs across pixels, so any misplaced glyph pixel changes the result.
  vesk_bitmap glyph(4, 6);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 4; ++x)
      glyph.set_rgba(x, y, 0, (x + y * 4) * 17 % 256, 0, 255);

  typedef std::function<void(vesk_bitmap &, int, int)> draw;
  struct Case {
    const char *name;
    draw fn;
  } cases[] = {
      {"pixel", [](vesk_bitmap &b, int o, int) { b.SetPixel(o + 11, o + 11, kInk); }},
      {"line", [](vesk_bitmap &b, int o, int) { b.DrawLine(o - 20, o - 3, o + 25, o + 14, kInk); }},
      {"steep line", [](vesk_bitmap &b, int o, int) { b.DrawLine(o + 2, o + 29, o + 9, o - 17, kInk); }},
      {"gradient line",
       [](vesk_bitmap &b, int o, int) { b.DrawGradientLine(o + 15, o - 5, o - 8, o + 8, kInk, kFill); }},
      {"rect left", [](vesk_bitmap &b, int o, int) { b.DrawFilledRectangle(o - 9, o + 2, o + 3, o + 5, kInk); }},
      {"rect right bottom",
       [](vesk_bitmap &b, int o, int) { b.DrawFilledRectangle(o + 8, o + 7, o + 20, o + 30, kInk); }},
      // Gradients cut at their start edge count their steps from the cut, so they are no window
      // onto the uncut one (ClippedGradientCountsFromTheFirstVisibleColumnOrRow); cut elsewhere
      // they are.
      {"x gradient right",
       [](vesk_bitmap &b, int o, int) { b.DrawXGradientRectangle(o + 6, o + 3, o + 19, o + 40, kFill, kInk); }},
      {"y gradient bottom",
       [](vesk_bitmap &b, int o, int) { b.DrawYGradientRectangle(o - 4, o + 8, o + 20, o + 19, kFill, kInk); }},
      {"circle corner", [](vesk_bitmap &b, int o, int) { b.DrawFilledCircle(o - 1, o - 2, 6, kInk); }},
      {"circle far side", [](vesk_bitmap &b, int o, int) { b.DrawFilledCircle(o + 14, o + 9, 5, kInk); }},
      {"polygon",
       [](vesk_bitmap &b, int o, int) {
         const vesk_point p[4] = {{0, -6}, {16, 10}, {4, 22}, {-12, 6}};
         b.DrawPolygon(4, p, o + 2, o, kInk, kFill);
       }},
      {"copy", [&](vesk_bitmap &b, int o, int) { b.DrawBitmapIgnoreAlpha(src, o - 3, o + 9); }},
      {"alpha copy", [&](vesk_bitmap &b, int o, int) { b.DrawBitmapUseAlpha(src, o + 8, o - 2); }},
      {"glyph", [&](vesk_bitmap &b, int o, int) { b.DrawTextGlyph(glyph, o - 2, o + 10, kInk, kFill); }},
      {"glyph transparent",
       [&](vesk_bitmap &b, int o, int) { b.DrawTextGlyphTransparent(glyph, o + 10, o - 3, kInk); }},
      {"text left",
       [&](vesk_bitmap &b, int o, int) { b.DrawText(fixed, "Hello, world", o - 13, o + 2, kInk, kFill); }},
      {"text bottom",
       [&](vesk_bitmap &b, int o, int) { b.DrawTextTransparent(prop, "Wiggly text", o - 1, o + 8, kInk); }},
      {"text top",
       [&](vesk_bitmap &b, int o, int) { b.DrawTextTransparent(prop, "m\x01W\xe9i", o + 1, o - 6, kInk); }},
  };
  for (const Case &c : cases) {
    // The small bitmap is filled with the same offset pattern as the large bitmap's window, so
    // before drawing they agree pixel for pixel.
    vesk_bitmap small(S, S), large(L, L);
    fill_pattern(small, O, O);
    fill_pattern(large, 0, 0);
    c.fn(small, 0, 0);
    c.fn(large, O, O);
    vesk_bitmap untouched(S, S);
    fill_pattern(untouched, O, O);
    // Guards against a case that misses the window entirely, which would pass the comparison
    // trivially.
    EXPECT_FALSE(small.same_pixels(untouched)) << c.name << " drew nothing visible";
    for (int y = 0; y < S; ++y)
      for (int x = 0; x < S; ++x)
        ASSERT_EQ(small.get_pixel(x, y), large.get_pixel(x + O, y + O))
            << c.name << " at " << x << "," << y;
  }
}

TEST(BitmapClipping, WhollyOutsideChangesNothing) {
  // Each far position is tried with every primitive on one bitmap; afterwards nothing may differ.
  vesk_synthetic_font font(4, 6);
  vesk_bitmap src(5, 5);
  const int far[][2] = {{-100, 0}, {100, 0}, {0, -100}, {0, 100}, {INT_MIN, INT_MIN},
                        {INT_MAX - 3, INT_MAX - 3}, {INT_MIN, 2}, {2, INT_MAX}};
  for (auto &f : far) {
    const int x = f[0], y = f[1];
    vesk_bitmap b(6, 5);
    fill_pattern(b, 0, 0);
    vesk_bitmap before = b;
    b.SetPixel(x, y, kInk);
    b.DrawLine(x, y, x, y, kInk);
    b.DrawGradientLine(x, y, x, y, kInk, kFill);
    b.DrawFilledRectangle(x, y, x, y, kInk);
    b.DrawXGradientRectangle(x, y, x, y, kInk, kFill);
    b.DrawYGradientRectangle(x, y, x, y, kInk, kFill);
    // The circle and polygon run only at positions within 1000 of the origin.
    if (x > -1000 && x < 1000 && y > -1000 && y < 1000)
      b.DrawFilledCircle(x, y, 3, kInk);
    const vesk_point p[3] = {{0, 0}, {2, 1}, {1, 2}};
    if (x > -1000 && x < 1000 && y > -1000 && y < 1000)
      b.DrawPolygon(3, p, x, y, kInk, kFill);
    b.DrawBitmapIgnoreAlpha(src, x, y);
    b.DrawBitmapUseAlpha(src, x, y);
    b.DrawTextGlyph(src, x, y, kInk, kFill);
    b.DrawTextGlyphTransparent(src, x, y, kInk);
    b.DrawText(font, "abc", x, y, kInk, kFill);
    b.DrawTextTransparent(font, "abc", x, y, kInk);
    EXPECT_TRUE(b.same_pixels(before)) << x << "," << y;
  }
  // Offsets that carry polygon points past the int range must not wrap into the bitmap.
  vesk_bitmap q(6, 5);
  fill_pattern(q, 0, 0);
  vesk_bitmap q_before = q;
  const vesk_point edge[3] = {{1, INT_MAX - 5}, {1, INT_MAX}, {3, INT_MAX}};
  q.DrawPolygon(3, edge, 0, INT_MAX, kInk, kFill);
  q.DrawPolygon(3, edge, INT_MAX, INT_MAX, kInk, kFill);
  const vesk_point low[3] = {{1, INT_MIN + 5}, {1, INT_MIN}, {3, INT_MIN}};
  q.DrawPolygon(3, low, 0, INT_MIN, kInk, kFill);
  EXPECT_TRUE(q.same_pixels(q_before));
  // Huge shapes around a small bitmap cover it exactly.
  vesk_bitmap b(3, 2);
  b.DrawFilledRectangle(INT_MIN, INT_MIN, INT_MAX, INT_MAX, kInk);
  EXPECT_TRUE(b.same_pixels(filled(3, 2, kInk)));
  b.DrawXGradientRectangle(INT_MIN, INT_MIN, INT_MAX, INT_MAX, vesk_black, vesk_white);
  // The step rounds to 0 over 2^32 + 1 columns: the left colour throughout.
  EXPECT_TRUE(b.same_pixels(filled(3, 2, vesk_black)));
  // The triangle's edges lie far outside, so the whole bitmap is inside and gets the fill colour,
  // with no outline.
  const vesk_point big[3] = {{-1000000, -1000000}, {1000000, -1000000}, {0, 1000000}};
  vesk_bitmap p = filled(3, 2, kBack);
  p.DrawPolygon(3, big, 0, 0, kInk, kFill);
  EXPECT_TRUE(p.same_pixels(filled(3, 2, kFill)));
}

TEST(BitmapText, ControlBytesAndHighBytes) {
  vesk_synthetic_font font(3, 4);
  struct Case {
    const char *text, *same_as;
  } cases[] = {
      {"A\x01" "B", "AB"},     // a control byte draws nothing and does not advance
      {"\xc1\xe2", "Ab"},      // 160 and above: the glyph of the code minus 128
      {"A\x7f\x80\x9f\xff" "B", "AB"}, // 127, 128..159 and 255 have no glyph
      {"\t\n\r", ""},
  };
  for (const Case &c : cases) {
    // Each text is drawn beside the text it should match, first opaque, then transparent over it
    // at another position.
    vesk_bitmap a = filled(12, 6, kBack), b = filled(12, 6, kBack);
    a.DrawText(font, c.text, 1, 1, kInk, kFill);
    b.DrawText(font, c.same_as, 1, 1, kInk, kFill);
    EXPECT_TRUE(a.same_pixels(b)) << c.same_as;
    a.DrawTextTransparent(font, c.text, 0, 2, kInk);
    b.DrawTextTransparent(font, c.same_as, 0, 2, kInk);
    EXPECT_TRUE(a.same_pixels(b)) << c.same_as;
  }
  // The length forms take embedded zero bytes as bytes without a glyph.
  vesk_bitmap a = filled(12, 6, kBack), b = filled(12, 6, kBack);
  // The length form takes three bytes: the zero byte draws nothing and does not move the pen.
  a.DrawText(font, "A\0B", 3, 0, 0, kInk, kFill);
  b.DrawText(font, "AB", 0, 0, kInk, kFill);
  EXPECT_TRUE(a.same_pixels(b));
}

TEST(BitmapText, GlyphsAtThePenPosition) {
  // In this font m, i, space and A have widths 8, 2, 3 and 6, as the sum below checks.
  vesk_synthetic_font font(vesk_synthetic_font::proportional_width, 5);
  vesk_bitmap text = filled(24, 7, kBack), glyphs = filled(24, 7, kBack);
  text.DrawText(font, "mi A", 2, 1, kInk, kFill);
  int x = 2;
  for (char c : std::string("mi A")) {
    // Drawing each glyph at a pen advanced by its width must reproduce DrawText exactly.
    glyphs.DrawTextGlyph(*font.get_glyph(c), x, 1, kInk, kFill);
    x += font.glyph_width((unsigned char)c);
  }
  EXPECT_EQ(x, 2 + 8 + 2 + 3 + 6);
  EXPECT_TRUE(text.same_pixels(glyphs));
  // The opaque form paints the glyph rectangles, the background included.
  EXPECT_EQ(text.get_pixel(2 + 8 + 2, 1), kFill); // inside the space
  EXPECT_EQ(text.get_pixel(x, 1), kBack);
  EXPECT_EQ(text.get_pixel(2, 6), kBack);
}

TEST(BitmapText, NothingWhenStartingBeyondTheBitmap) {
  vesk_synthetic_font font(3, 4);
  vesk_bitmap b = filled(6, 5, kBack);
  vesk_bitmap before = b;
  // Starting at x = 6 or y = 5 is just past the 6 x 5 bitmap; null text draws nothing in either
  // form.
  b.DrawText(font, "abc", 6, 0, kInk, kFill);
  b.DrawText(font, "abc", 0, 5, kInk, kFill);
  b.DrawTextTransparent(font, "abc", 7, 0, kInk);
  b.DrawText(font, nullptr, 0, 0, kInk, kFill);
  b.DrawTextTransparent(font, nullptr, 3, 0, 0, kInk);
  EXPECT_TRUE(b.same_pixels(before));
  // Starting in the last column draws only the first glyph's left column.
  b.DrawText(font, "abc", 5, 0, kInk, kFill);
  EXPECT_NE(b.get_pixel(5, 0), kBack);
  EXPECT_EQ(b.get_pixel(4, 0), kBack);
}

TEST(BitmapText, Extent) {
  // Glyph a is 3 x 5 and b is 4 x 7: the width is the sum of the glyph widths, the height the
  // tallest glyph.
  vesk_glyph_font font;
  font.set_glyph('a', vesk_bitmap(3, 5));
  font.set_glyph('b', vesk_bitmap(4, 7));
  vesk_bitmap b(1, 1);
  struct Case {
    const char *text;
    int length; // -1: zero-terminated form
    int w, h;
  } cases[] = {
      {"ab", -1, 7, 7},   {"ba", -1, 7, 5},    {"a\x01", -1, 3, 5}, {"\xe1\x01", -1, 3, 5},
      {"", -1, 0, 0},     {"\x01\x02z", -1, 0, 0}, {nullptr, -1, 0, 0}, {"abba", 2, 7, 7},
      {"a\0b", 3, 7, 7},  {"ab", 0, 0, 0},
  };
  for (const Case &c : cases) {
    // Both outputs start at -1 so that an empty result must set them to 0.
    int w = -1, h = -1;
    if (c.length < 0)
      b.GetTextExtent(font, c.text, &w, &h);
    else
      b.GetTextExtent(font, c.text, c.length, &w, &h);
    EXPECT_EQ(w, c.w) << (c.text ? c.text : "(null)");
    EXPECT_EQ(h, c.h) << (c.text ? c.text : "(null)");
  }
  int w = 0;
  // A null height pointer is accepted; only the width, 3 * 3 = 9, is written.
  b.GetTextExtent(font, "aaa", &w, nullptr);
  EXPECT_EQ(w, 9);
  // text_width sums the same widths: 3 + 4 + 3 = 10.
  EXPECT_EQ(font.text_width("ab\xe1", 3), 10);
}
