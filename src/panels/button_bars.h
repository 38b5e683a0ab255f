// The three button bars without the toolkit (function keys, hints, directions): what their tags
// set, where their buttons go, and the server's panel "config" commands.
#pragma once

#include "ui/geometry.h"

enum { VESK_FKEY_COUNT = 8, VESK_HINT_COUNT = 12, VESK_DIRECTION_COUNT = 11 };

// ---- function-key bar ----

struct vesk_fkey_slot {
  char label[401];
  int defined = 0;
};

class vesk_fkey_model {
public:
  vesk_fkey_model();
  // A "bf"n tag. The index of the button it changed, or -1 (9 to 12 silently, any other number
  // with the bogus-number warning).
  int setup_button(int n, const char *payload);
  // Log-in (1) and the end of a connection (0) set the defined flag of all eight, which alone
  // decides their look: labels and the enabled face, or neither.
  void enable_all(int flag);

  vesk_fkey_slot slots[VESK_FKEY_COUNT];
};

// "f01" ... "f08" and "F1" ... "F8" for button index 0 to 7.
void vesk_fkey_command(int index, char out[8]);
void vesk_fkey_caption(int index, char out[8]);

// Button k of a bar at (x, y) of height h: side h - 5 (1 below 6), spaced by 3.
vesk_rect vesk_fkey_button_rect(int x, int y, int height, int index);

// ---- hint bar ----

struct vesk_hint_slot {
  char label[401];
  char command[401];
  int state = 2; // 0 enabled, 2 disabled
  int highlight = 0;
};

class vesk_hint_model {
public:
  vesk_hint_model();
  // A "b"n tag; tag_name is the whole name ("b5"). True when a button changed.
  bool setup_button(const char *tag_name, int n, const char *payload);
  // "bclear".
  void clear_all();
  // The end of a connection: cleared, then "Connect" and "Quit" on buttons 1 and 12.
  void connection_ended();
  // Where each button goes in a bar at (x, y): disabled ones are hidden, and an enabled one that
  // is the first or follows a disabled one is pushed 16 pixels down.
  void place(int x, int y, vesk_rect rects[VESK_HINT_COUNT], bool shown[VESK_HINT_COUNT]) const;

  vesk_hint_slot slots[VESK_HINT_COUNT];
};

// ---- direction bar ----

struct vesk_direction_row {
  const char *label;
  const char *command;
  int bit; // 0: always lit ("Out")
  vesk_rect rect;
};
extern const vesk_direction_row vesk_direction_table[VESK_DIRECTION_COUNT];

class vesk_direction_model {
public:
  vesk_direction_model();
  void set_enabled(bool on);
  void set_mask(int mask);

  int state[VESK_DIRECTION_COUNT];
  int highlight[VESK_DIRECTION_COUNT];
};

// ---- panel config commands ----

enum vesk_config_panel {
  vesk_panel_automap,
  vesk_panel_hint_buttons,
  vesk_panel_fkey_buttons,
  vesk_panel_status_bar,
  vesk_panel_popup_buttons,
  vesk_panel_main_window,
  vesk_panel_input_window,
  vesk_panel_direction_buttons,
  vesk_panel_exp_bar,
};

// The frame flash of a panel (the vital bars for "status_bar", every popup button for
// "popup_buttons", every hint button for "hint_buttons").
class vesk_panel_flash_host {
public:
  virtual ~vesk_panel_flash_host() = default;
  virtual void flash_panel(int panel) = 0;
};

// Runs a "config" payload: a panel word and an argument word. Settings change through their
// setters (and only when the value changes); flashes go to the host. Returns 1 when the command
// was carried out, 0 when it was logged and dropped or had no argument.
int vesk_config_cmd_process(const char *payload, vesk_panel_flash_host &host);
