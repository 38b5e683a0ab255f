// The keyboard tour's decisions: which keys move, press or go home, and where a move leads.
#include "input/keyboard_tour.h"

// Control+Tab without Alt or Meta is tested before in_panel, so it starts the tour from the input
// line as well as moving it on. Outside a panel every other key passes. Inside one, Alt or Meta
// passes, a modifier alone is ignored, the plain keys below are mapped, and any other key sends
// the keyboard home with the key.
vesk_tour_action vesk_tour_key(const vesk_key_press &k, bool in_panel) {
  if (k.key == vesk_key_tab && k.ctrl && !k.alt && !k.meta)
    return k.shift ? vesk_tour_previous_stop : vesk_tour_next_stop;
  if (!in_panel)
    return vesk_tour_pass;
  // The menus' mnemonics stay where they are.
  if (k.alt || k.meta)
    return vesk_tour_pass;
  if (k.key == vesk_key_modifier || k.key == vesk_key_control)
    return vesk_tour_ignore;
  // A Ctrl chord with an arrow, Home, Space or the like skips this switch and ends at
  // vesk_tour_home_with_key.
  if (!k.ctrl) {
    switch (k.key) {
    case vesk_key_right:
    case vesk_key_down:
    case vesk_key_kp_right:
    case vesk_key_kp_down:
      return vesk_tour_next_item;
    case vesk_key_left:
    case vesk_key_up:
    case vesk_key_kp_left:
    case vesk_key_kp_up:
      return vesk_tour_previous_item;
    case vesk_key_tab:
      return k.shift ? vesk_tour_previous_item : vesk_tour_next_item;
    case vesk_key_home:
    case vesk_key_kp_home:
      return vesk_tour_first_item;
    case vesk_key_end:
    case vesk_key_kp_end:
      return vesk_tour_last_item;
    case ' ':
    case vesk_key_return:
    case vesk_key_kp_enter:
      return vesk_tour_press;
    case vesk_key_escape:
      return vesk_tour_home;
    default:
      break;
    }
  }
  return vesk_tour_home_with_key;
}

namespace {

// Stop 0 is offered whatever counts[0] holds. Any other stop must lie inside 1 to stop_count-1 and
// have at least one item.
bool offers(const int *counts, int stop_count, int stop) {
  return stop == 0 || (stop > 0 && stop < stop_count && counts[stop] > 0);
}

int step_stop(const int *counts, int stop_count, int stop, int direction) {
  // The input line always offers itself, so the walk ends within one round.
  do
    stop = (stop + direction + stop_count) % stop_count;
  while (!offers(counts, stop_count, stop));
  return stop;
}

} // namespace

vesk_tour_place vesk_tour_move(const int *counts, int stop_count, vesk_tour_place at, vesk_tour_action action) {
  // A stop that no longer offers anything, or lies out of range, puts the place back on the input
  // line. With no stops at all, counts is never read.
  if (stop_count < 1 || !offers(counts, stop_count, at.stop))
    at = vesk_tour_place();
  if (stop_count < 1)
    return at;
  // The input line counts as one item whatever counts[0] says. A stale item index falls back to 0.
  const int items = at.stop == 0 ? 1 : counts[at.stop];
  if (at.item < 0 || at.item >= items)
    at.item = 0;
  switch (action) {
  case vesk_tour_next_stop:
  case vesk_tour_previous_stop:
    at.stop = step_stop(counts, stop_count, at.stop, action == vesk_tour_next_stop ? 1 : -1);
    at.item = 0;
    break;
  case vesk_tour_next_item:
    // Wraps inside the stop: with 4 items, item 3 goes to 0.
    at.item = (at.item + 1) % items;
    break;
  case vesk_tour_previous_item:
    // Adding items avoids a negative remainder: item 0 of 4 gives (0+3)%4 = 3.
    at.item = (at.item + items - 1) % items;
    break;
  case vesk_tour_first_item:
    at.item = 0;
    break;
  case vesk_tour_last_item:
    at.item = items - 1;
    break;
  case vesk_tour_home:
  case vesk_tour_home_with_key:
    at = vesk_tour_place();
    break;
  default:
    break;
  }
  return at;
}
