// vesk_find_bar: the row at the foot of the main display for finding text in its scrollback:
// the text to find, a case switch and the match's place. A thin shell over the engine search,
// which it runs a slice at a time until the match and the count are in.
#pragma once

#include "text/text_search.h"

#include <functional>

#include <wx/panel.h>

class wxCheckBox;
class wxStaticText;
class wxTextCtrl;

class vesk_find_bar : public wxPanel {
public:
  vesk_find_bar(wxWindow *parent, vesk_text_buffer &text);

  // Shows the bar with the text typed before selected, and gives it the keyboard.
  void open();
  // Hides it: the display follows the newest text again and the input line has the keyboard.
  void close();

  // Called after the bar was shown or hidden: the display makes room for it or takes it back.
  std::function<void()> relayout;

private:
  void restart();
  void step(bool older);
  void show_progress();
  void on_key(wxKeyEvent &event);
  void on_idle(wxIdleEvent &event);

  vesk_text_buffer &text;
  vesk_text_search search;
  wxTextCtrl *entry = nullptr;
  wxCheckBox *match_case = nullptr;
  wxStaticText *place = nullptr;
  int shown_changes = 0;
};
