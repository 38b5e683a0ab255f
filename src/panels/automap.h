// The automap without the toolkit: the map payload decoder, the queue of maps waiting to slide,
// the slide/jolt/fade animation, the map picture's renderer, the view painter with its compass,
// and the pointer-to-direction rule. The window side (src/panels/wx/) only forwards events.
#pragma once

#include "drawing/bitmap.h"
#include "drawing/color.h"
#include "support/fixed_text.h"

#include <deque>
#include <string>

class vesk_glyph_font;

// One terrain index's three colours.
struct vesk_terrain_colors {
  vesk_color base;
  vesk_color dark;
  vesk_color light;
};
vesk_terrain_colors vesk_automap_terrain(int index);

// Room flags (second room value).
enum {
  VESK_ROOM_SPECIAL = 1,
  VESK_ROOM_ROAD = 2,
  VESK_ROOM_TRAIL = 4,
  VESK_ROOM_UP = 8,
  VESK_ROOM_DOWN = 16,
};

// Link values with a mark of their own.
enum { VESK_LINK_GREEN_DOOR = 2, VESK_LINK_RED_DOOR = 3, VESK_LINK_WALL = 4 };

// Directions 1 to 10 of the compass and the exit mask; 0 is none.
struct vesk_automap_direction {
  const char *word;  // sent to the server
  const char *label; // drawn on the compass
  int angle;         // degrees, 0 up, clockwise
  int exit_bit;      // bit of the "dirs" exit mask
};
// Entry n for direction n (entry 0 is empty).
extern const vesk_automap_direction vesk_automap_directions[11];

// The direction under a pointer at (x, y) in a view of view_size pixels with cell size s.
int vesk_automap_direction_at(int view_size, int s, int x, int y);

class vesk_automap_model {
public:
  static constexpr int grid_cells = 23;
  static constexpr int max_payload = 4079;
  // Maps waiting beyond this are dropped, oldest first, so a server that sends faster than the
  // view slides cannot grow the queue without end.
  static constexpr int queue_limit = 64;
  static constexpr int min_cell_size = 5;
  // automap_size holds 1 to 400; the odd cell sizes it can keep end at 399.
  static constexpr int max_cell_size = 399;

  explicit vesk_automap_model(int cell_size = 11);

  int view_size() const { return 18 * cell_size + 3; }
  int map_size() const { return 23 * cell_size; }

  // The cell size a value gives: odd (value OR 1), kept within min/max.
  static int clamp_cell_size(int value);
  // Cell size = clamp_cell_size(value), then the map is rendered again.
  void set_size(int value);
  void bigger() { set_size(cell_size + 2); }
  void smaller() { set_size(cell_size < 7 ? min_cell_size : cell_size - 2); }

  // A "map" payload: decoded at once, or queued while the view slides or fades or others wait.
  void receive_map(const char *data, int length);
  // Decodes and renders at once, whatever the view is doing.
  void decode(const char *data, int length);
  // A "walkfail" payload; 1 when the view jolts (the caller then plays the thump).
  int walkfail(const char *payload);
  // One 20 ms animation step; 1 when the view must be redrawn.
  int animate();
  // When the connection ends: empty grid and queue, still view, map rendered again.
  void clear();
  // Draws the map picture from the grid; passes beyond the black clear only while logged_in.
  void render();

  // Grid values: rooms have four (terrain, flags, seed, spare), links and corners one.
  int cell(int x, int y, int k = 0) const {
    return (x >= 0 && x < grid_cells && y >= 0 && y < grid_cells && k >= 0 && k < 5) ? grid[x][y][k] : 0;
  }
  bool room_exists(int x, int y) const { return (x & 1) && (y & 1) && cell(x, y, 2) != 0; }
  bool sliding() const { return offset_x != 0 || offset_y != 0 || fade_counter != 0; }
  int queued() const { return (int)queue.size(); }

  int cell_size = 11;
  int grid[grid_cells][grid_cells][5] = {};
  vesk_bitmap map_bitmap{0, 0};
  int offset_x = 0;
  int offset_y = 0;
  int fade_counter = 0;
  int transition = 0;
  int speed = 0;
  int animating = 0;
  int exit_mask = 0;
  int hovering = 0;
  int hovered_direction = 0;
  // Set by the window from the connection state: an offline map is all black.
  int logged_in = 0;

private:
  void parse(const char *data, int length);
  std::deque<std::string> queue;
  int queue_overflow_logged = 0;
};

// Draws the view: black offline, the fading squares, or the map at its slide offset with the
// player marker; the compass while hovering. font draws the compass labels (may be null).
void vesk_automap_paint_view(const vesk_automap_model &model, vesk_bitmap &view, const vesk_glyph_font *font);

// The automap window's own state and its header strip with the frame.
struct vesk_automap_header {
  int in_combat = 0;
  std::string area_name; // at most 5999 bytes
  void set_area_name(const char *text);
};

// The map in words, for a screen reader: "Area NAME, exits north, east, up" ("no exits" when the
// mask has none; only the exits before an area name is known; "" while logged out).
void vesk_automap_describe(const vesk_automap_header &header, int exit_mask, int logged_in, vesk_fixed_text &out);

// Paints the header and frame of a width x height automap window; the renderer's picture is
// placed by the caller at (1, 22). frame_state: 0 normal (theme colour), 1 flash lit, 2 flash dark.
void vesk_automap_paint_header(vesk_bitmap &bitmap, int width, int height, const vesk_automap_header &header,
                               int logged_in, const vesk_glyph_font *font, const vesk_color &frame,
                               int frame_state);

// The parts of a "dirs" payload: on (1), off (0) or bad (-1) in enable, and the exit mask (its
// ten direction bits) when a second word follows (has_mask 1).
struct vesk_dirs_payload {
  int enable = -1;
  int has_mask = 0;
  int mask = 0;
};
vesk_dirs_payload vesk_parse_dirs(const char *payload);
