// Colour flashes of a text control's background: the server's "colorflash" event as a list of
// fades through colours, one step per animation tick, overlapping flashes mixed by taking the
// brightest component of each.
#pragma once

#include <cstdint>
#include <deque>
#include <list>

#include "drawing/color.h"

// The first six characters as hexadecimal RRGGBB (no "#"); black, logged at level above 1, for a
// shorter text (null counts as empty) or a character that is not a hexadecimal digit.
vesk_color GetColorFromHexString(const char *text);

class vesk_color_flash_list {
public:
  // More flashes than this at once are not kept: the oldest gives way (logged once).
  static constexpr int max_flashes = 32;

  // Reads "start first duration [colour duration]..." and adds the flash in front. Returns the
  // animation ticks it needs (the sum of duration + 1 over its steps, at least 1, at most
  // INT32_MAX), or 0 when a bad first duration cancelled it.
  int parse_colorflash(const char *text);
  // One animation step: every flash advances by one tick; the brightest components of those
  // evaluated, or `base` when there is none.
  vesk_color current_flash_color(const vesk_color &base);
  // One animation tick of a background that shows *shown: it becomes the flashes' colour, or
  // `base` when none is left. True only when that changed it, the one time a repaint is needed
  // (a flash that holds one colour for a long time must not repaint on every tick).
  bool tick(const vesk_color &base, vesk_color *shown);
  bool empty() const { return flashes.empty(); }
  int size() const { return (int)flashes.size(); }
  void clear() { flashes.clear(); }

private:
  struct step {
    vesk_color target;
    int32_t duration;
    int32_t elapsed;
  };
  struct flash {
    vesk_color colour;
    std::deque<step> steps;
  };
  std::list<flash> flashes; // newest first
  bool limit_logged = false;
};
