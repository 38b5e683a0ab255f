// The keyboard's tour of the main window: Control+Tab and Control+Shift+Tab move it from the
// input line to the scrollback, through the panels and back; inside a panel the arrows move
// between its buttons or tabs. Decided without the toolkit; the window side finds the places.
#pragma once

#include "input/key_table.h"

enum vesk_tour_action {
  vesk_tour_pass,          // not the tour's key: the window that has the keyboard handles it
  vesk_tour_ignore,        // consumed without effect (a modifier on its own inside a panel)
  vesk_tour_next_stop,     // Control+Tab
  vesk_tour_previous_stop, // Control+Shift+Tab
  vesk_tour_next_item,     // Right, Down, Tab inside a panel
  vesk_tour_previous_item, // Left, Up, Shift+Tab inside a panel
  vesk_tour_first_item,    // Home
  vesk_tour_last_item,     // End
  vesk_tour_press,         // Space, Enter: what a click does
  vesk_tour_home,          // Escape: the keyboard back to the input line
  vesk_tour_home_with_key, // any other key: back to the input line, and the key goes there
};

// What a key does; in_panel is false while the keyboard is in the input line.
vesk_tour_action vesk_tour_key(const vesk_key_press &key, bool in_panel);

// Where the keyboard is: a stop (0 the input line, then the scrollback and the panels in order)
// and an item inside it (a button or tab; 0 for a stop of one window).
struct vesk_tour_place {
  int stop = 0;
  int item = 0;
};

// Where a move leads. counts[i] is how many items stop i offers now; a stop with none (hidden,
// or nothing in it) is passed over, and the input line (stop 0) is always there. Moves between
// stops go round to the input line and on; moves between items go round inside the stop. A
// place outside the stops counts as the input line.
vesk_tour_place vesk_tour_move(const int *counts, int stop_count, vesk_tour_place at, vesk_tour_action action);
