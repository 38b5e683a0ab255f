// vesk_keyboard_tour: the keyboard's moves between the input line, the scrollback and the
// panels of the main window (Control+Tab, Control+Shift+Tab), and inside a panel between its
// buttons or tabs, with Space and Enter pressing and Escape or typing going home.
#pragma once

#include <vector>

class vesk_panel_set;
class wxFrame;
class wxKeyEvent;
class wxWindow;

class vesk_keyboard_tour {
public:
  // Watches the keys of every window in frame before the window gets them.
  vesk_keyboard_tour(wxFrame &frame, vesk_panel_set &panels);

private:
  void on_key(wxKeyEvent &event);
  // The stops in order, each with the windows it offers now (shown ones); stop 0 the input line.
  void collect(std::vector<std::vector<wxWindow *>> &stops) const;

  wxFrame &frame;
  vesk_panel_set &panels;
};
