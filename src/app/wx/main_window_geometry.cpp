// The main window's own place on the desktop: the smallest size its layout keeps whole, held as
// the window's minimum; its place, size and maximised state kept in the system settings and
// restored at start-up, on a screen.
#include "app/wx/main_window.h"

#include "text/wx/ansi_display.h"

#include <algorithm>
#include <gtk/gtk.h>
#include <vector>
#include <wx/display.h>
#include <wx/menu.h>

namespace {

// The client area of the screen the window is on (the first screen when it is on none).
wxRect screen_area(const wxWindow *window) {
  int display = wxDisplay::GetFromWindow(window);
  return wxDisplay(display == wxNOT_FOUND ? 0u : (unsigned)display).GetClientArea();
}

} // namespace

void vesk_mw::apply_minimum_size(const vesk_layout_input &in) {
  vesk_size min = vesk_minimum_client_size(in, panels.main_display->text.get_line_height());
  // The menu bar does not fold: it needs its whole width.
  if (const wxMenuBar *bar = GetMenuBar())
    min.width = std::max(min.width, bar->GetBestSize().GetWidth());
  // Never more than the screen can show with the frame and the menu bar around it.
  const wxRect area = screen_area(this);
  const wxSize frame = GetSize() - GetClientSize();
  min.width = std::max(1, std::min(min.width, area.GetWidth() - frame.GetWidth()));
  min.height = std::max(1, std::min(min.height, area.GetHeight() - frame.GetHeight()));
  if (min.width != min_client.width || min.height != min_client.height) {
    min_client = min;
    // The window manager holds the window to it.
    SetMinClientSize(wxSize(min.width, min.height));
  }
}

void vesk_mw::show_on_desktop() {
  Bind(wxEVT_SIZE, &vesk_mw::on_place_changed, this);
  Bind(wxEVT_MOVE, &vesk_mw::on_place_changed, this);
  const vesk_system_config &saved = vesk_system_settings;
  if (saved.window_width > 0 && saved.window_height > 0) {
    // Placed with the menu bar around the client area; the window manager's frame is not known yet.
    const wxSize frame = GetSize() - GetClientSize();
    std::vector<vesk_rect> screens;
    for (unsigned i = 0; i < wxDisplay::GetCount(); i++) {
      const wxRect r = wxDisplay(i).GetClientArea();
      screens.push_back(vesk_rect(r.x, r.y, r.width, r.height));
    }
    const vesk_rect placed = vesk_place_on_screen(
        vesk_rect(saved.window_x, saved.window_y, saved.window_width + frame.GetWidth(),
                  saved.window_height + frame.GetHeight()),
        screens.data(), (int)screens.size());
    SetClientSize(std::max(placed.width - frame.GetWidth(), min_client.width),
                  std::max(placed.height - frame.GetHeight(), min_client.height));
    Move(placed.x, placed.y);
  }
  if (saved.window_maximized)
    Maximize(true);
  // Realised before it is shown: a window manager's frame is then added around the window as it
  // is. Shown unrealised, the toolkit first lays the window out at a few pixels while it waits
  // for the frame's size, too small for the menu bar and the scroll bars (GTK complains), and the
  // window passes through that size and its minimum before it gets its own.
  gtk_widget_realize(GetHandle());
  Show(true);
}

void vesk_mw::on_place_changed(wxEvent &event) {
  event.Skip();
  if (!IsShown() || IsIconized())
    return;
  normal_place_maximized = IsMaximized() || IsFullScreen();
  if (normal_place_maximized)
    return;
  const wxPoint at = GetPosition();
  const wxSize client = GetClientSize();
  if (client.GetWidth() > 0 && client.GetHeight() > 0)
    normal_place = vesk_rect(at.x, at.y, client.GetWidth(), client.GetHeight());
}

void vesk_mw::remember_window_place() {
  if (normal_place.width < 1 || normal_place.height < 1)
    return;
  vesk_system_config &s = vesk_system_settings;
  s.window_x = normal_place.x;
  s.window_y = normal_place.y;
  s.window_width = normal_place.width;
  s.window_height = normal_place.height;
  s.window_maximized = normal_place_maximized;
}
