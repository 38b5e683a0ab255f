// The owner-drawn button of every bar, tab strip and popup bar, without the toolkit: its
// pre-rendered looks per state, the renderers that build them from the button theme, and the
// state machine of hover, press and latch.
#pragma once

#include "drawing/bitmap.h"

class vesk_glyph_font;
struct vesk_button_theme;

enum { VESK_BUTTON_UP = 0, VESK_BUTTON_DOWN = 1, VESK_BUTTON_GREYED = 2 };

// The colour sets of the button theme, by group number.
enum {
  VESK_SET_HIGHLIGHT = 1,
  VESK_SET_HIGHLIGHT_HOVER = 2,
  VESK_SET_PLAIN = 3,
  VESK_SET_PLAIN_HOVER = 4,
  VESK_SET_PRESSED = 5,
  VESK_SET_LATCHED = 6,
  VESK_SET_LATCHED_HOVER = 7,
  VESK_SET_DISABLED = 8,
};

// One picture per look; the hover ones exist only when their flag says so.
struct vesk_button_pictures {
  vesk_bitmap up{0, 0};
  vesk_bitmap up_hover{0, 0};
  vesk_bitmap down{0, 0};
  vesk_bitmap down_hover{0, 0};
  vesk_bitmap greyed{0, 0};
  bool has_up_hover = false;
  bool has_down_hover = false;

  // The picture for a state: hovered looks when they exist, any unknown state as greyed.
  const vesk_bitmap &pick(int state, int hover) const;
};

// The mouse as the button sees it.
enum vesk_button_mouse {
  vesk_mouse_leave,
  vesk_mouse_enter,
  vesk_mouse_left_down,
  vesk_mouse_left_up,
  vesk_mouse_other_down, // middle or right press
  vesk_mouse_other_up,
};

// What one mouse event asks of the window.
struct vesk_button_reaction {
  bool redraw = false;
  bool command = false; // the command event goes to the button's press handler
  bool click = false;   // the click sound is played
};

class vesk_button_model {
public:
  static const int label_size = 401;

  vesk_button_model();

  // Copies at most 400 bytes; null gives an empty label.
  void set_label(const char *text);
  void set_command(const char *text);
  // Enabling a command button gives state 0; greying it also clears the hover.
  void set_state(int new_state);

  vesk_button_reaction mouse(vesk_button_mouse event);

  int state = VESK_BUTTON_UP;
  int hover = 0;
  int latching = 0;
  int highlight = 1;
  char label[label_size];
  char command[label_size];
};

// Bytes of label shown on a button of this width: the longest prefix (at most 254 bytes) whose
// width in font is at most width - 2, and at least one byte of a non-empty label.
int vesk_fit_label(const vesk_glyph_font &font, const char *label, int width);

// Builds all five pictures at width x height from the theme's colour sets, the label centred
// in font. Latching buttons show the latched sets when down.
void vesk_render_standard(vesk_button_pictures &pictures, int width, int height, const char *label,
                          int latching, int highlight, const vesk_button_theme &theme,
                          const vesk_glyph_font &font);

// The two lines a function-key label shows on a button of this width.
struct vesk_fkey_lines {
  char first[256];
  char second[100];
};
void vesk_split_fkey_label(const char *label, const vesk_glyph_font &font, int width,
                           vesk_fkey_lines &lines);

// Like the standard look, with the caption ("F1") in caption_font at (2, 2) and, when defined,
// the two lines below it in label_font. Undefined buttons take the disabled face when up.
void vesk_render_fkey(vesk_button_pictures &pictures, int width, int height, const char *caption,
                      const vesk_fkey_lines &lines, int defined, const vesk_button_theme &theme,
                      const vesk_glyph_font &caption_font, const vesk_glyph_font &label_font);

// A channel tab: up = selected, down = unread, greyed = the other tabs.
void vesk_render_tab(vesk_button_pictures &pictures, int width, int height, const char *label,
                     const vesk_button_theme &theme, const vesk_glyph_font &font);
// The small square button inside a tab that moves its channel to the other row.
void vesk_render_tab_mover(vesk_button_pictures &pictures, int width, int height,
                           const vesk_button_theme &theme);

// The picture for the state, with the frame flash's border over it while one runs (white on
// odd counts, black on even).
void vesk_paint_button(vesk_bitmap &dest, const vesk_button_pictures &pictures, int state, int hover,
                       bool flashing, int flash_count);
