// Draws the automap: the map picture from the decoded grid (terrain, blends, texture, passages,
// roads and trails, markers, doors and walls), the view with its slide, fade and player marker,
// the compass and the window header.
#include "panels/automap.h"

#include "drawing/glyph_font.h"
#include "support/clock.h"

#include <cmath>
#include <cstdlib>

namespace {

const vesk_color white{255, 255, 255};
const vesk_color black{0, 0, 0};
const vesk_color door_green{0, 128, 0};
const vesk_color door_red{192, 0, 0};
// road_middle fills the centre of roads and every trail and diagonal pixel; road_edge only borders
// roads, straight or diagonal.
const vesk_color road_middle{92, 51, 23};
const vesk_color road_edge{131, 90, 34};

// Terrain base colours as 0xRRGGBB, looked up by vesk_automap_terrain for indexes 1 to 34.
const int palette[35] = {
    0x404040, 0x606060, 0x805a22, 0x00ff00, 0x00c000, 0x008000, 0x004000, 0x406080, 0x60a060, 0xf0f020,
    0xc0c0c0, 0x808080, 0xf0f040, 0x805080, 0xf0f060, 0x409040, 0xf0f080, 0x20c040, 0x000080, 0x00f0f0,
    0x0020d0, 0x000060, 0x303030, 0x000000, 0xd8d8d8, 0xff2000, 0x806060, 0x404040, 0x907040, 0x20a060,
    0xf0f0a0, 0xffffff, 0x0010a0, 0x808080, 0x006000,
};

vesk_color hex(int rgb) { return vesk_color((rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255); }

// Brightens a channel by a fifth, capped at 255: 200 becomes 240, while 230 would give 276 and is
// held at 255.
int light_channel(int c) {
  int v = c * 6 / 5;
  return v > 255 ? 255 : v;
}

} // namespace

// Returns base, dark and light shades for a terrain index: dark is 85 percent and light 120
// percent of base per channel, and an index outside 1 to 34 gets fixed greys. Index 3 (0x00ff00)
// gives green 216 for dark and 255 for light.
vesk_terrain_colors vesk_automap_terrain(int index) {
  if (index < 1 || index > 34)
    return {vesk_color(64, 64, 64), vesk_color(54, 54, 54), vesk_color(76, 76, 76)};
  vesk_color b = hex(palette[index]);
  vesk_terrain_colors t{b, vesk_color(b.red * 85 / 100, b.green * 85 / 100, b.blue * 85 / 100),
                        vesk_color(light_channel(b.red), light_channel(b.green), light_channel(b.blue))};
  // Three terrain indexes replace the computed dark and light shades with fixed colours.
  if (index == 19) {
    t.dark = hex(0x00c0f0);
    t.light = hex(0x80ffff);
  } else if (index == 24) {
    t.dark = hex(0xc0ffff);
    t.light = hex(0xd8ffff);
  } else if (index == 25) {
    t.dark = hex(0xe00000);
    t.light = hex(0xffa000);
  }
  return t;
}

namespace {

// Paints one complete map picture into the model's bitmap; it holds only references and sizes
// derived from cell_size, and render builds and runs one for each repaint.
class map_painter {
public:
  // h is half a cell and q a quarter: with cell_size 9 (clamp_cell_size keeps it odd), h = 4 and q
  // = 2.
  map_painter(const vesk_automap_model &m, vesk_bitmap &b)
      : model(m), bmp(b), s(m.cell_size), h(s / 2), q(h / 2) {}

  // The passes run in this order because each paints over the last: blends soften terrain edges,
  // roads and markers sit on the textured ground, and the door and wall marks from links end up on
  // top.
  void run() {
    terrain();
    blends();
    texture();
    passages();
    roads();
    markers();
    links();
  }

private:
  const vesk_automap_model &model;
  vesk_bitmap &bmp;
  const int s, h, q;

  // Pixel centre of grid column or row i; rooms sit at odd i, links and corners at even i. With s
  // = 9, centre(1) = 14 and centre(2) = 23.
  int centre(int i) const { return i * s + h + 1; }
  bool exists(int x, int y) const { return model.room_exists(x, y); }
  // Base colour of a room; black for a missing one.
  vesk_color base(int x, int y) const {
    return exists(x, y) ? vesk_automap_terrain(model.cell(x, y, 0)).base : black;
  }
  int flags(int x, int y) const { return model.cell(x, y, 1); }
  int seed(int x, int y) const { return exists(x, y) ? model.cell(x, y, 2) : 0; }
  void line(int x1, int y1, int x2, int y2, const vesk_color &c = white) { bmp.DrawLine(x1, y1, x2, y2, c); }

  // Fills each existing room's 2s by 2s square; with s = 9, room x = 1 covers pixels 6 to 23 and x
  // = 3 starts at 24, so neighbouring squares meet with no gap.
  void terrain() {
    for (int y = 1; y < 23; y += 2)
      for (int x = 1; x < 23; x += 2)
        if (exists(x, y)) {
          int x0 = x * s - h + 1, y0 = y * s - h + 1;
          bmp.DrawFilledRectangle(x0, y0, x0 + 2 * s - 1, y0 + 2 * s - 1, base(x, y));
        }
  }

  // Three-pixel strips run along each even row and column where at least one neighbouring room
  // exists, graded from one room's base colour to the other's; a missing room contributes black.
  void blends() {
    for (int y = 2; y <= 20; y += 2)
      for (int x = 1; x < 23; x += 2)
        if (exists(x, y - 1) || exists(x, y + 1)) {
          int cx = centre(x), cy = centre(y);
          bmp.DrawYGradientRectangle(cx - s + 2, cy - 1, cx + s - 2, cy + 1, base(x, y - 1), base(x, y + 1));
        }
    for (int y = 1; y < 23; y += 2)
      for (int x = 2; x <= 20; x += 2)
        if (exists(x - 1, y) || exists(x + 1, y)) {
          int cx = centre(x), cy = centre(y);
          bmp.DrawXGradientRectangle(cx - 1, cy - s + 2, cx + 1, cy + s - 2, base(x - 1, y), base(x + 1, y));
        }
    // Each even-even corner gets a 3 by 3 patch mixed from the four diagonal rooms: L and R step
    // down the left and right columns, then out steps from L toward R.
    for (int Y = 2; Y <= 20; Y += 2)
      for (int X = 2; X <= 20; X += 2) {
        if (!(exists(X - 1, Y - 1) || exists(X + 1, Y - 1) || exists(X - 1, Y + 1) || exists(X + 1, Y + 1)))
          continue;
        const vesk_color ul = base(X - 1, Y - 1), ur = base(X + 1, Y - 1);
        const vesk_color dl = base(X - 1, Y + 1), dr = base(X + 1, Y + 1);
        const int UL[3] = {ul.red, ul.green, ul.blue}, UR[3] = {ur.red, ur.green, ur.blue};
        const int DL[3] = {dl.red, dl.green, dl.blue}, DR[3] = {dr.red, dr.green, dr.blue};
        const int cx = centre(X), cy = centre(Y);
        for (int i = 0; i < 3; i++)
          for (int j = 0; j < 3; j++) {
            int out[3];
            for (int c = 0; c < 3; c++) {
              // Steps are whole quarters of the difference, truncated toward zero: UL red 200 over
              // DL red 0 gives dL = -50, so row i = 0 starts at 150 and row 2 at 50.
              int dL = (DL[c] - UL[c]) / 4, dR = (DR[c] - UR[c]) / 4;
              int L = UL[c] + (i + 1) * dL, R = UR[c] + (i + 1) * dR;
              out[c] = L + (j + 1) * ((R - L) / 4);
            }
            bmp.SetPixel(cx - 1 + j, cy - 1 + i, out[0], out[1], out[2]);
          }
      }
  }

  // Scatters speckles of the terrain's light shade, then of its dark shade, inside each existing
  // room.
  void texture() {
    const int span = 2 * s - 3;
    // The number of speckles per shade grows with the room's area: s = 9 gives span 15 and 225 /
    // 32 = 7.
    const int n = span * span / 32;
    for (int y = 1; y < 23; y += 2)
      for (int x = 1; x < 23; x += 2) {
        if (!exists(x, y))
          continue;
        const vesk_terrain_colors t = vesk_automap_terrain(model.cell(x, y, 0));
        const int x0 = x * s - h + 1, y0 = y * s - h + 1;
        // Seeding the C library generator from the room's third value makes the same room speckle
        // identically on every render, so the texture stays put as the map is redrawn.
        srand((unsigned)model.cell(x, y, 2));
        for (int shade = 0; shade < 2; shade++)
          for (int i = 0; i < n; i++) {
            // Positions fall from x0 + 1 to x0 + span, leaving one pixel clear inside the square's
            // first column and two inside its last.
            int px = x0 + 1 + (int)(((long long)(rand() & 32767) * span) / 32768);
            int py = y0 + 1 + (int)(((long long)(rand() & 32767) * span) / 32768);
            bmp.SetPixel(px, py, shade == 0 ? t.light : t.dark);
          }
      }
  }

  void passages() {
    for (int Y = 0; Y <= 22; Y += 2)
      for (int X = 0; X <= 22; X += 2)
        corner(X, Y);
  }

  // Draws the passage shapes at one even-even corner: a diagonal opening for each corner value
  // that is no wall and touches an existing room, or, when neither diagonal applies, straight
  // strokes toward the non-zero links around it.
  void corner(int X, int Y) {
    const int cx = centre(X), cy = centre(Y);
    const int v = model.cell(X, Y);
    // F is the low six bits and G bits 16 to 21, as parse packs them from the 2a and 2b sections;
    // F governs the up-left to down-right diagonal and G the other one.
    const int F = v & 63, G = (v >> 16) & 63;
    const bool ul = exists(X - 1, Y - 1), ur = exists(X + 1, Y - 1);
    const bool dl = exists(X - 1, Y + 1), dr = exists(X + 1, Y + 1);
    const int above = model.cell(X, Y - 1), below = model.cell(X, Y + 1);
    const int left = model.cell(X - 1, Y), right = model.cell(X + 1, Y);
    bool applied = false;

    if (F != VESK_LINK_WALL && (ul || dr)) {
      applied = true;
      const vesk_color A = base(X - 1, Y - 1), B = base(X + 1, Y + 1);
      bool first = false, second = false;
      // One side of the diagonal is outlined and filled only when the room in that corner is
      // missing, or when both links that would close it (here above and right) are non-zero.
      if (!ur || (above && right)) {
        first = true;
        line(cx, cy - h, cx + h, cy);
        line(cx + 1, cy - h, cx + h, cy - 1);
        line(cx + 2, cy - h, cx + h, cy - 2);
        line(cx + 2, cy - h - 1, cx + h + 1, cy - 2);
        for (int k = 0; k < h; k++)
          bmp.DrawGradientLine(cx - 1, cy - h + k, cx + h - k, cy + 1, A, B);
      }
      if (!dl || (below && left)) {
        second = true;
        line(cx - h, cy, cx, cy + h);
        line(cx - h, cy + 1, cx - 1, cy + h);
        line(cx - h, cy + 2, cx - 2, cy + h);
        line(cx - h - 1, cy + 2, cx - 2, cy + h + 1);
        for (int k = 0; k < h; k++)
          bmp.DrawGradientLine(cx - h + k, cy - 1, cx + 1, cy + h - k, A, B);
      }
      // A door crosses the diagonal only when both of its sides were drawn.
      if (first && second && (F == VESK_LINK_GREEN_DOOR || F == VESK_LINK_RED_DOOR)) {
        const vesk_color &c = F == VESK_LINK_GREEN_DOOR ? door_green : door_red;
        line(cx + q - 1, cy - q + 1, cx - q + 1, cy + q - 1, c);
        line(cx + q, cy - q + 1, cx - q + 1, cy + q, c);
      }
    }

    if (G != VESK_LINK_WALL && (ur || dl)) {
      applied = true;
      const vesk_color A = base(X + 1, Y - 1), B = base(X - 1, Y + 1);
      bool first = false, second = false;
      if (!ul || (above && left)) {
        first = true;
        line(cx - h, cy, cx, cy - h);
        line(cx - h, cy - 1, cx - 1, cy - h);
        line(cx - h, cy - 2, cx - 2, cy - h);
        line(cx - h - 1, cy - 2, cx - 2, cy - h - 1);
        for (int k = 0; k < h; k++)
          bmp.DrawGradientLine(cx - h + k, cy + 1, cx + 1, cy - h + k, B, A);
      }
      if (!dr || (below && right)) {
        second = true;
        line(cx, cy + h, cx + h, cy);
        line(cx + 1, cy + h, cx + h, cy + 1);
        line(cx + 2, cy + h, cx + h, cy + 2);
        line(cx + 2, cy + h + 1, cx + h + 1, cy + 2);
        for (int k = h; k >= 1; k--)
          bmp.DrawGradientLine(cx - 1, cy + k, cx + k, cy - 1, B, A);
      }
      if (first && second && (G == VESK_LINK_GREEN_DOOR || G == VESK_LINK_RED_DOOR)) {
        const vesk_color &c = G == VESK_LINK_GREEN_DOOR ? door_green : door_red;
        line(cx - q + 1, cy - q + 1, cx + q - 1, cy + q - 1, c);
        line(cx - q + 1, cy - q, cx + q, cy + q - 1, c);
      }
    }

    // The straight strokes are skipped once any diagonal was drawn, so the two shapes never
    // overlap at one corner.
    if (applied)
      return;
    // For each non-zero link value beside the corner, a three-pixel-wide white stroke runs half a
    // cell from the corner toward it; the checks on Y and X keep strokes off the outer edge of the
    // grid.
    if (Y > 0 && above) {
      line(cx - 1, cy - h, cx - 1, cy);
      line(cx, cy - h - 1, cx, cy + 1);
      line(cx + 1, cy - h, cx + 1, cy);
    }
    if (Y < 22 && below) {
      line(cx - 1, cy, cx - 1, cy + h);
      line(cx, cy - 1, cx, cy + h + 1);
      line(cx + 1, cy, cx + 1, cy + h);
    }
    if (X > 0 && left) {
      line(cx - h, cy - 1, cx, cy - 1);
      line(cx - h - 1, cy, cx + 1, cy);
      line(cx - h, cy + 1, cx, cy + 1);
    }
    if (X < 22 && right) {
      line(cx, cy - 1, cx + h, cy - 1);
      line(cx - 1, cy, cx + h + 1, cy);
      line(cx, cy + 1, cx + h, cy + 1);
    }
  }

  // Both rooms exist, carry a road or trail, and the link between them is no wall.
  bool pair(int x1, int y1, int x2, int y2, int link) const {
    return exists(x1, y1) && exists(x2, y2) && (flags(x1, y1) & (VESK_ROOM_ROAD | VESK_ROOM_TRAIL)) &&
           (flags(x2, y2) & (VESK_ROOM_ROAD | VESK_ROOM_TRAIL)) && link != VESK_LINK_WALL;
  }
  // A mixed pair, road beside trail, is drawn as a trail; only two road rooms make a road.
  bool road(int x1, int y1, int x2, int y2) const {
    return (flags(x1, y1) & VESK_ROOM_ROAD) && (flags(x2, y2) & VESK_ROOM_ROAD);
  }

  // Random walk of the lane index c over 0 to 6: with r in 0 to 15, values 0 to 3 step down
  // through the table, 12 to 15 step up, and the rest keep c. From 3, down gives 2 and up gives 4.
  static void wobble(int &c) {
    static const int down[7] = {0, 0, 0, 2, 3, 3, 5};
    static const int up[7] = {1, 3, 3, 4, 6, 6, 6};
    int r = rand() & 15;
    if (r <= 3 && c > 0)
      c = down[c];
    else if (r >= 12 && c < 6)
      c = up[c];
  }
  // Maps lanes 0 to 1 onto offset 0, lanes 2 to 4 onto 1 and lanes 5 to 6 onto 2; with m = across
  // + 1 - w, offset 1 keeps the path on its centre line and the others move it one pixel to either
  // side.
  static int wobble_offset(int c) { return c < 2 ? 0 : (c < 5 ? 1 : 2); }

  // A straight path from start to start + 2s along the line `across`; horizontal for east-west.
  void straight(int start, int across, bool is_road, bool horizontal) {
    auto put = [&](int along, int off, const vesk_color &c) {
      if (horizontal)
        bmp.SetPixel(along, off, c);
      else
        bmp.SetPixel(off, along, c);
    };
    const int end = start + 2 * s;
    // Starting at lane 3 with offset 1 puts the first pixels on the centre line.
    int c = 3, w = 1;
    if (is_road) {
      // Only horizontal roads get an extra middle pixel before start; the end cap below adds
      // pixels at end and end + 1 in both orientations.
      if (horizontal)
        put(start - 1, across, road_middle);
      for (int a = start; a < end; a++) {
        int m = across + 1 - w;
        put(a, m - 1, road_edge);
        put(a, m + 1, road_edge);
        put(a, m, road_middle);
        wobble(c);
        w = wobble_offset(c);
      }
      put(end, across - 1, road_edge);
      put(end, across + 1, road_edge);
      put(end, across, road_middle);
      put(end + 1, across, road_middle);
      return;
    }
    // A trail is one pixel wide; its first two and last two pixels stay on the centre line so that
    // neighbouring segments meet.
    for (int a = start; a < end; a++) {
      int r = rand();
      int m = (a > start + 1 && a < end - 2) ? across + 1 - w : across;
      // A pixel is left out when bits 4 to 7 of r are all zero, about one step in sixteen, which
      // breaks the trail into dashes.
      if (r & 0xF0)
        put(a, m, road_middle);
      wobble(c);
      w = wobble_offset(c);
    }
  }

  // A diagonal path between the rooms beside corner (cx, cy); dir +1 runs from down-left to
  // up-right, -1 from down-right to up-left.
  void diagonal(int cx, int cy, int dir, bool is_road) {
    // A road gets two road_edge lines beside the diagonal before its middle is walked.
    if (is_road) {
      if (dir > 0) {
        line(cx - s - 1, cy + s, cx + s, cy - s - 1, road_edge);
        line(cx - s, cy + s + 1, cx + s + 1, cy - s, road_edge);
      } else {
        line(cx + s + 1, cy + s, cx - s, cy - s - 1, road_edge);
        line(cx + s, cy + s + 1, cx - s - 1, cy - s, road_edge);
      }
    }
    // Walks 2s steps from the lower room toward the upper one, moving one pixel sideways and one
    // up per step; a random bit adds either the next pixel across or the one above, so the
    // staircase is two pixels thick.
    int px = cx - dir * s, py = cy + s;
    for (int i = 0; i < 2 * s; i++) {
      int r = rand();
      if ((r & 1) == 0)
        bmp.SetPixel(px + dir, py, road_middle);
      else
        bmp.SetPixel(px, py - 1, road_middle);
      bmp.SetPixel(px, py, road_middle);
      px += dir;
      py -= 1;
    }
    bmp.SetPixel(cx + dir * s, cy - s, road_middle);
  }

  // East-west pairs take their link from cell(x + 1, y) and north-south pairs from cell(x, y + 1);
  // each segment reseeds the generator so the same pair wobbles the same way on every render.
  void roads() {
    for (int y = 1; y < 23; y += 2)
      for (int x = 1; x + 2 < 23; x += 2)
        if (pair(x, y, x + 2, y, model.cell(x + 1, y))) {
          srand((unsigned)(seed(x, y) ^ seed(x + 2, y)));
          straight(centre(x), centre(y), road(x, y, x + 2, y), true);
        }
    for (int y = 1; y + 2 < 23; y += 2)
      for (int x = 1; x < 23; x += 2)
        if (pair(x, y, x, y + 2, model.cell(x, y + 1))) {
          // Doubling the first seed makes the vertical seed differ from the plain XOR used for
          // east-west pairs.
          srand((unsigned)((seed(x, y) * 2) ^ seed(x, y + 2)));
          straight(centre(y), centre(x), road(x, y, x, y + 2), false);
        }
    // Each diagonal road is stopped by the corner value that the passage pass pairs with the same
    // two rooms, so a road never runs through a drawn diagonal wall.
    for (int Y = 2; Y <= 20; Y += 2)
      for (int X = 2; X <= 20; X += 2)
        if (pair(X + 1, Y - 1, X - 1, Y + 1, (model.cell(X, Y) >> 16) & 63)) {
          srand((unsigned)((seed(X + 1, Y - 1) * 2) ^ seed(X - 1, Y + 1)));
          diagonal(centre(X), centre(Y), 1, road(X + 1, Y - 1, X - 1, Y + 1));
        }
    for (int Y = 2; Y <= 20; Y += 2)
      for (int X = 2; X <= 20; X += 2)
        if (pair(X - 1, Y - 1, X + 1, Y + 1, model.cell(X, Y) & 63)) {
          srand((unsigned)((seed(X + 1, Y - 1) * 2) ^ seed(X - 1, Y + 1)));
          diagonal(centre(X), centre(Y), -1, road(X - 1, Y - 1, X + 1, Y + 1));
        }
  }

  // A special room gets a star in place of any up or down chevron.
  void markers() {
    for (int y = 1; y < 23; y += 2)
      for (int x = 1; x < 23; x += 2) {
        if (!exists(x, y))
          continue;
        const int cx = centre(x), cy = centre(y), f = flags(x, y);
        if (f & VESK_ROOM_SPECIAL) {
          // Nine points at multiples of 135 degrees on a circle of radius s - 2; k = 8 reaches
          // 1080 degrees, back at the start, so the eight lines close an eight-pointed star.
          int px[9], py[9];
          for (int k = 0; k < 9; k++) {
            double a = 135.0 * k * M_PI / 180.0;
            px[k] = cx - (int)((s - 2) * std::sin(a));
            py[k] = cy - (int)((s - 2) * std::cos(a));
          }
          for (int k = 0; k < 8; k++)
            line(px[k], py[k], px[k + 1], py[k + 1], black);
          continue;
        }
        // Chevrons are two pixels thick with arms s / 3 long: the up one points up from the top of
        // the room, and the down one points down at its bottom.
        const int t3 = s / 3;
        if (f & VESK_ROOM_UP) {
          const int t = cy - s + 2;
          for (int d = 0; d < 2; d++) {
            line(cx, t + d, cx - t3, t + d + t3, black);
            line(cx, t + d, cx + t3, t + d + t3, black);
          }
        }
        if (f & VESK_ROOM_DOWN) {
          const int b = cy + s - 2;
          for (int d = 0; d < 2; d++) {
            line(cx, b - d, cx - t3, b - d - t3, black);
            line(cx, b - d, cx + t3, b - d - t3, black);
          }
        }
      }
  }

  // Marks one link across the gap it spans, running from along0 + 1 for s pixels at cross position
  // m; swapping the coordinates lets one body draw both orientations. A door is one coloured line,
  // and a wall is three white lines whose middle one reaches a pixel further at each end. Any
  // other value draws nothing.
  void link_mark(int along0, int m, int v, bool horizontal) {
    auto draw = [&](int a1, int b1, int a2, int b2, const vesk_color &c) {
      if (horizontal)
        line(a1, b1, a2, b2, c);
      else
        line(b1, a1, b2, a2, c);
    };
    if (v == VESK_LINK_GREEN_DOOR || v == VESK_LINK_RED_DOOR) {
      draw(along0 + 1, m, along0 + s, m, v == VESK_LINK_GREEN_DOOR ? door_green : door_red);
    } else if (v == VESK_LINK_WALL) {
      draw(along0 + 1, m - 1, along0 + s, m - 1, white);
      draw(along0, m, along0 + s + 1, m, white);
      draw(along0 + 1, m + 1, along0 + s, m + 1, white);
    }
  }

  // Even rows with odd columns hold north-south links and get horizontal bars; odd rows with even
  // columns hold east-west links and get vertical ones. Because s is odd, a bar starting at x * s
  // is centred on centre(x).
  void links() {
    for (int y = 0; y <= 22; y += 2)
      for (int x = 1; x < 23; x += 2)
        link_mark(x * s, y * s + h + 1, model.cell(x, y), true);
    for (int y = 1; y < 23; y += 2)
      for (int x = 0; x <= 22; x += 2)
        link_mark(y * s, x * s + h + 1, model.cell(x, y), false);
  }
};

} // namespace

// Rebuilds the whole map picture from the grid.
void vesk_automap_model::render() {
  const int side = map_size() + 1;
  // The bitmap is recreated only when its side changes, as after set_size; otherwise it is cleared
  // and reused.
  if (map_bitmap.width() != side || map_bitmap.height() != side)
    map_bitmap.create(side, side);
  map_bitmap.Clear(black);
  // While logged out, the picture stays all black.
  if (logged_in)
    map_painter(*this, map_bitmap).run();
  // Setting animating makes the following animate calls step the slide, the fade and the queue.
  animating = 1;
}

// ---- the view ----

int vesk_automap_direction_at(int v, int s, int x, int y) {
  // Maps a pointer position in a view of side v to a direction table index: the bottom-right and
  // top-right corners, beyond 84 and 16 percent, pick down (9) and up (10), which is where compass
  // places those arrows. With v = 250, hi is 210 and lo is 40.
  const int hi = v * 84 / 100, lo = v * 16 / 100;
  if (x >= hi && y >= hi)
    return 9;
  if (x >= hi && y <= lo)
    return 10;
  const int dx = x - v / 2, dy = y - v / 2;
  // A square reaching s + 1 to each side of the view centre returns 0, meaning no direction.
  if (dx >= -(s + 1) && dx <= s + 1 && dy >= -(s + 1) && dy <= s + 1)
    return 0;
  // Adding 22 centres each 45-degree sector on its direction; sector k becomes table index k + 1,
  // and a sector of 8 or more folds back to index 1.
  const int sector = (direction_angle(dx, dy) + 22) / 45;
  return sector >= 8 ? 1 : sector + 1;
}

namespace {

// Outline of a square centred on (a, a) with half-side half.
void square_outline(vesk_bitmap &b, int a, int half, const vesk_color &c) {
  b.DrawLine(a - half, a - half, a + half, a - half, c);
  b.DrawLine(a + half, a - half, a + half, a + half, c);
  b.DrawLine(a + half, a + half, a - half, a + half, c);
  b.DrawLine(a - half, a + half, a - half, a - half, c);
}

// Diamond centred on (a, a) whose points lie d pixels out.
void diamond_outline(vesk_bitmap &b, int a, int d, const vesk_color &c) {
  b.DrawLine(a, a - d, a + d, a, c);
  b.DrawLine(a + d, a, a, a + d, c);
  b.DrawLine(a, a + d, a - d, a, c);
  b.DrawLine(a - d, a, a, a - d, c);
}

// Draws an arrow 7/4 of size from tail to tip, pointing at angle degrees, where 0 is up and 90 is
// right because screen y grows downward.
void arrow(vesk_bitmap &b, int px, int py, int size, int angle, const vesk_color &outline, const vesk_color &fill) {
  const double unit = size / 4.0;
  const double rad = angle * M_PI / 180.0;
  const double fx = std::sin(rad), fy = -std::cos(rad); // ahead
  const double rx = std::cos(rad), ry = std::sin(rad);  // to the right
  // Outline in (ahead, right) units: the tip is 4 ahead, the head corners are 4 to each side, and
  // a shaft 4 wide runs back to 3 behind. size 20 gives unit 5, so the tip lies 20 pixels ahead of
  // the point.
  static const double shape[7][2] = {{4, 0}, {0, 4}, {0, 2}, {-3, 2}, {-3, -2}, {0, -2}, {0, -4}};
  vesk_point pts[7];
  for (int i = 0; i < 7; i++) {
    double f = shape[i][0] * unit, r = shape[i][1] * unit;
    pts[i].x = px + (int)std::lround(f * fx + r * rx);
    pts[i].y = py + (int)std::lround(f * fy + r * ry);
  }
  // Four black copies, each shifted one pixel, form a halo so the arrow stands out from the map
  // beneath it.
  static const int halo[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
  for (const auto &o : halo)
    b.DrawPolygon(7, pts, o[0], o[1], black, black);
  b.DrawPolygon(7, pts, 0, 0, outline, fill);
}

// Draws the ten direction arrows over the view, each at its own place and coloured by whether it
// is an exit and whether the pointer is over it.
void compass(const vesk_automap_model &m, vesk_bitmap &b, const vesk_glyph_font *font) {
  const int v = m.view_size(), a = v / 2;
  // The diagonal arrows sit at e = 0.71 u on both axes, roughly the distance u from the centre.
  // With v = 250: a = 125, u = 102, e = 72, straight arrows get size 20 and diagonal ones 25.
  const int u = v * 41 / 100, e = u * 71 / 100;
  const int straight_size = v * 20 / 250, diagonal_size = v / 10;
  struct place {
    int x, y, size;
  } places[11] = {
      {0, 0, 0},
      {a + u, a, straight_size},
      {a + e, a + e, diagonal_size},
      {a, a + u, straight_size},
      {a - e, a + e, diagonal_size},
      {a - u, a, straight_size},
      {a - e, a - e, diagonal_size},
      {a, a - u, straight_size},
      {a + e, a - e, diagonal_size},
      {(int)(0.92 * v), (int)(0.92 * v), straight_size},
      {(int)(0.92 * v), v * 8 / 100, straight_size},
  };
  int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
  if (font) {
    // Label centring uses the measured size of W for one-letter labels and of NW for two-letter
    // ones.
    b.GetTextExtent(*font, "W", &w1, &h1);
    b.GetTextExtent(*font, "NW", &w2, &h2);
  }
  for (int d = 1; d <= 10; d++) {
    const vesk_automap_direction &dir = vesk_automap_directions[d];
    const bool exit = (m.exit_mask & dir.exit_bit) != 0;
    const bool under = m.hovered_direction == d;
    // Arrows are grey by default; the hovered arrow gets a green fill if it is an exit and a dark
    // red fill if not, and an exit that is not hovered gets a white outline with a dark green
    // fill.
    vesk_color outline(96, 96, 96), fill(32, 32, 32), label(96, 96, 96);
    if (under && exit) {
      outline = white, fill = vesk_color(64, 160, 64), label = white;
    } else if (under) {
      outline = vesk_color(128, 128, 128), fill = vesk_color(64, 32, 32), label = white;
    } else if (exit) {
      outline = white, fill = vesk_color(32, 64, 32), label = white;
    }
    arrow(b, places[d].x, places[d].y, places[d].size, dir.angle, outline, fill);
    if (font) {
      const bool two = dir.label[1] != 0;
      b.DrawTextTransparent(*font, dir.label, places[d].x - (two ? w2 : w1) / 2, places[d].y - (two ? h2 : h1) / 2,
                            label);
    }
  }
}

} // namespace

void vesk_automap_paint_view(const vesk_automap_model &m, vesk_bitmap &view, const vesk_glyph_font *font) {
  const int v = m.view_size(), a = v / 2, s = m.cell_size;
  if (view.width() != v || view.height() != v)
    view.create(v, v);
  view.Clear(black);
  if (!m.logged_in)
    return;
  // While fading, the map is hidden and three nested white squares of half-side f * s, one pixel
  // apart, are drawn instead.
  if (m.fade_counter) {
    const int f = m.fade_counter;
    for (int k = 0; k < 3; k++)
      square_outline(view, a, f * s - k, white);
  } else {
    const int half = m.map_size() / 2;
    // Places the bitmap's middle at the view centre, then shifts it against the slide offset, so
    // the map eases into place as animate brings the offsets to zero.
    view.DrawBitmapIgnoreAlpha(m.map_bitmap, a - half - m.offset_x - 1, a - half - m.offset_y - 1);
    vesk_color marker = white;
    // Each marker channel is 255 where the centre room's colour is below 176 and 0 otherwise, for
    // contrast: a base of (0, 255, 0) gives a (255, 0, 255) marker.
    if (m.room_exists(11, 11)) {
      const vesk_color base = vesk_automap_terrain(m.cell(11, 11, 0)).base;
      marker = vesk_color(base.red < 176 ? 255 : 0, base.green < 176 ? 255 : 0, base.blue < 176 ? 255 : 0);
    }
    diamond_outline(view, a, s / 2, marker);
    diamond_outline(view, a, s / 2 - 1, marker);
  }
  // The compass is drawn last and only while hovering, over either the map or the fade squares.
  if (m.hovering)
    compass(m, view, font);
}

// Paints the title strip in rows 1 to 20, then the frame with a separator line at row 21.
void vesk_automap_paint_header(vesk_bitmap &b, int width, int height, const vesk_automap_header &header,
                               int logged_in, const vesk_glyph_font *font, const vesk_color &frame, int frame_state) {
  b.DrawFilledRectangle(1, 1, width - 2, 20, black);
  if (font) {
    const char *label = "  Map  ";
    vesk_color colour = white;
    int x = 4;
    // When logged out the label is Map, and in combat it is Combat! in light red; both are centred
    // by the width of Combat! and kept at least 5 pixels in. Otherwise the area name starts at x =
    // 4.
    if (!logged_in || header.in_combat) {
      if (logged_in) {
        label = "Combat!";
        colour = vesk_color(255, 128, 128);
      }
      int cw = 0;
      b.GetTextExtent(*font, "Combat!", &cw, nullptr);
      x = width / 2 - cw / 2;
      if (x < 5)
        x = 5;
    } else {
      label = header.area_name.c_str();
    }
    int th = 0;
    // Measuring Mg rather than the label keeps the text at the same height whatever the label
    // holds.
    b.GetTextExtent(*font, "Mg", nullptr, &th);
    b.DrawTextTransparent(*font, label, x, (20 - th) / 2 + 1, colour);
  }
  // frame_state 1 draws a white frame, 2 a black one, and any other value the given frame colour.
  const vesk_color c = frame_state == 1 ? white : (frame_state == 2 ? black : frame);
  b.DrawLine(0, 0, width - 1, 0, c);
  b.DrawLine(0, height - 1, width - 1, height - 1, c);
  b.DrawLine(0, 0, 0, height - 1, c);
  b.DrawLine(width - 1, 0, width - 1, height - 1, c);
  b.DrawLine(0, 21, width - 1, 21, c);
  // Blacking the four corner pixels rounds off the frame's corners.
  b.SetPixel(0, 0, black);
  b.SetPixel(width - 1, 0, black);
  b.SetPixel(0, height - 1, black);
  b.SetPixel(width - 1, height - 1, black);
}
