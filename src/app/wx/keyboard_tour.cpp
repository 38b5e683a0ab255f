// The keyboard tour's window side: which windows the stops hold, where the keys are, and the key
// handed on to the input line when typing sends them home.
#include "app/wx/keyboard_tour.h"

#include "app/wx/panel_set.h"
#include "input/keyboard_tour.h"
#include "input/wx/line_edit.h"
#include "panels/wx/automap_window.h"
#include "panels/wx/button_bars.h"
#include "panels/wx/channel_window.h"
#include "panels/wx/group_display.h"
#include "panels/wx/status_bar.h"
#include "panels/wx/vital_bars.h"
#include "text/wx/ansi_display.h"
#include "text/wx/textctrl.h"

#include <algorithm>
#include <gtk/gtk.h>
#include <wx/frame.h>

// A char hook on the frame sees each key before the focused child window does.
vesk_keyboard_tour::vesk_keyboard_tour(wxFrame &window, vesk_panel_set &set) : frame(window), panels(set) {
  frame.Bind(wxEVT_CHAR_HOOK, &vesk_keyboard_tour::on_key, this);
}

namespace {

// Offered means the window exists and is shown on screen with all its parents.
bool offered(wxWindow *window) { return window && window->IsShownOnScreen(); }

// A bar's buttons in reading order: row by row, left to right.
void add_in_reading_order(std::vector<wxWindow *> &stop, std::vector<wxWindow *> windows) {
  // Ordered by top edge, then left edge; stable_sort keeps the array order for buttons at the same
  // spot. Example: buttons at (10,0), (0,20) and (0,0) come out as (0,0), (10,0), (0,20).
  std::stable_sort(windows.begin(), windows.end(), [](wxWindow *a, wxWindow *b) {
    const wxPoint pa = a->GetPosition(), pb = b->GetPosition();
    return pa.y != pb.y ? pa.y < pb.y : pa.x < pb.x;
  });
  for (wxWindow *w : windows)
    if (offered(w))
      stop.push_back(w);
}

// Searches depth first below parent and does not enter other top-level windows, so tabs in popups
// or a separate map frame are left out. The order found here matters only for tabs at the same
// position, since they are sorted afterwards.
void find_tabs(wxWindow *parent, std::vector<wxWindow *> &tabs) {
  for (wxWindow *child : parent->GetChildren()) {
    if (child->IsTopLevel())
      continue;
    if (dynamic_cast<vesk_channel_tab *>(child))
      tabs.push_back(child);
    find_tabs(child, tabs);
  }
}

} // namespace

// Stop 0 is the input line whether it is shown or not. Each stop added through one is kept even
// when it offers nothing, so later stops keep their places. A button bar adds a stop only when the
// bar exists.
void vesk_keyboard_tour::collect(std::vector<std::vector<wxWindow *>> &stops) const {
  stops.assign(1, std::vector<wxWindow *>{panels.input_window});
  auto one = [&stops](wxWindow *window) {
    stops.emplace_back();
    if (offered(window))
      stops.back().push_back(window);
  };
  // The scrollback stop is the main display's text control, not the display window itself.
  one(panels.main_display ? static_cast<wxWindow *>(panels.main_display->textctrl) : nullptr);
  std::vector<wxWindow *> windows;
  find_tabs(&frame, windows);
  stops.emplace_back();
  add_in_reading_order(stops.back(), windows);
  if (panels.fkey_buttons) {
    stops.emplace_back();
    add_in_reading_order(stops.back(), std::vector<wxWindow *>(std::begin(panels.fkey_buttons->buttons),
                                                               std::end(panels.fkey_buttons->buttons)));
  }
  if (panels.hint_buttons) {
    stops.emplace_back();
    add_in_reading_order(stops.back(), std::vector<wxWindow *>(std::begin(panels.hint_buttons->buttons),
                                                               std::end(panels.hint_buttons->buttons)));
  }
  if (panels.direction_buttons) {
    stops.emplace_back();
    add_in_reading_order(stops.back(), std::vector<wxWindow *>(std::begin(panels.direction_buttons->buttons),
                                                               std::end(panels.direction_buttons->buttons)));
  }
  one(panels.status_bar);
  one(panels.status_display);
  one(panels.group_display);
  // The map in its own frame is reached there, not from here.
  one(panels.automap && panels.automap->GetParent() == &frame ? panels.automap : nullptr);
}

// The action is decided before the stops are collected, so keys the tour passes on or ignores cost
// no walk through the windows. Pass lets the key go on to its window; ignore swallows it.
void vesk_keyboard_tour::on_key(wxKeyEvent &event) {
  std::vector<std::vector<wxWindow *>> stops;
  wxWindow *focus = wxWindow::FindFocus();
  wxWindow *visitor = vesk_keyboard_visitor();
  vesk_tour_place at;
  const bool in_panel = visitor && focus == visitor;
  const vesk_tour_action action = vesk_tour_key(vesk_key_press_of(event), in_panel);
  if (action == vesk_tour_pass) {
    event.Skip();
    return;
  }
  if (action == vesk_tour_ignore)
    return;
  collect(stops);
  // The current place is looked for only while focus is on the visited window, and only in stops
  // after 0; otherwise at keeps its constructed value. If a window sits in two stops, the last
  // match wins.
  if (in_panel)
    for (size_t s = 1; s < stops.size(); s++)
      for (size_t i = 0; i < stops[s].size(); i++)
        if (stops[s][i] == focus)
          at.stop = (int)s, at.item = (int)i;
  if (action == vesk_tour_press) {
    // The focused window gets the press only if it is an accessible source; otherwise the press is
    // given a null pointer.
    vesk_keyboard_press(dynamic_cast<vesk_accessible_source *>(focus));
    return;
  }
  std::vector<int> counts;
  for (const std::vector<wxWindow *> &stop : stops)
    counts.push_back((int)stop.size());
  // The tour logic sees only how many windows each stop holds, and it returns a place.
  const vesk_tour_place to = vesk_tour_move(counts.data(), (int)counts.size(), at, action);
  // Any place past stop 0 is a panel window to visit; anything else sends the keys home.
  if (to.stop > 0) {
    vesk_keyboard_visit(stops[(size_t)to.stop][(size_t)to.item]);
    return;
  }
  // The key that sent the keys home goes on to the input line, as if typed there.
  GdkEvent *key = action == vesk_tour_home_with_key ? gtk_get_current_event() : nullptr;
  vesk_keyboard_go_home();
  // The event was fetched before focus moved. Sent to the frame's widget now, GTK delivers it to
  // the newly focused input line. gtk_get_current_event hands back a copy that the caller frees,
  // and only a key press is sent on.
  if (key) {
    if (key->type == GDK_KEY_PRESS)
      gtk_widget_event(GTK_WIDGET(frame.GetHandle()), key);
    gdk_event_free(key);
  }
}
