// Mouse selection of the scrollback without the toolkit: the byte under a point, the left-button
// drag with its autoscroll, what a selection copies, and the link under a click. The text control
// forwards its mouse events here; the clipboard, the mouse capture and the browser are its host's.
#pragma once

#include <string>

class vesk_text_buffer;

// What the toolkit side does for the selection.
class vesk_selection_host {
public:
  virtual ~vesk_selection_host() = default;
  virtual void set_clipboard_data(const char *text) { (void)text; }
  // A link was clicked: the main window's open_url.
  virtual void open_url(const char *url) { (void)url; }
  virtual void capture_mouse() {}
  virtual void release_mouse() {}
  // The text control joins the animation list (its counter just became positive).
  virtual void start_animation() {}
  // Whether links in the text open on a click (the character setting).
  virtual bool url_hotlinking() { return false; }
};

// The text control's animation counter: it goes down by one every period of milliseconds and
// drives both the drag autoscroll and the colour flash.
struct vesk_tick_counter {
  int count = 0;
  int elapsed = 0;
  int period = 15;

  // At least `value` from now on (a larger count is left alone); true when it changed.
  bool raise_to(int value, int new_period = 15);
  // Advances by ms; true when the count went down.
  bool advance(int ms);
};

// One mouse event as the text control saw it.
struct vesk_mouse_input {
  enum kind_type { other, motion, left_down, left_up, middle_down, right_down, wheel };
  kind_type kind = other;
  int x = 0, y = 0;
  bool left_held = false;  // the left button is down during this event
  bool any_held = false;   // some button is down during this event
  int wheel_rotation = 0;  // notches, positive away from the user (scrolls back)
};

class vesk_text_selector {
public:
  vesk_text_selector(vesk_text_buffer &text, vesk_selection_host &host) : text(text), host(host) {}

  struct position {
    int line = 0, offset = 0;
    bool operator==(const position &o) const { return line == o.line && offset == o.offset; }
    bool operator!=(const position &o) const { return !(*this == o); }
  };

  position translate_xy_to_line_and_offset(int x, int y) const;
  void mouse_event_handler(const vesk_mouse_input &event);
  // The toolkit took the mouse away during a drag.
  void capture_lost();
  // Orders anchor and current into start and end, copies and refreshes.
  void normalize_selection();
  // The selected text, as the clipboard gets it; false (and logged) when a line is missing.
  bool selection_text(std::string &out) const;
  void copy_selection_to_clipboard();
  void clear_selection();
  bool selection_active() const;
  bool url_clicked_on(int line, int offset);

  // The animation tick, called after the counter advanced: one autoscroll step when due.
  void autoscroll_tick();

  vesk_tick_counter counter;
  bool mouse_captured = false;
  bool swallow_release = false;
  int autoscroll_speed = 0;

private:
  void start_autoscroll();
  void set_current(position p);

  vesk_text_buffer &text;
  vesk_selection_host &host;
};
