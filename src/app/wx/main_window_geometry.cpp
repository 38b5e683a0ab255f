// The main window on the desktop: the smallest size its layout keeps whole, held as the window's
// minimum, and how it is first shown.
#include "app/wx/main_window.h"

#include "text/wx/ansi_display.h"

#include <algorithm>
#include <gtk/gtk.h>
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
  vesk_size min = vesk_minimum_client_size(in, main_display->text.get_line_height());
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
  // Realised before it is shown: a window manager's frame is then added around the window as it
  // is. Shown unrealised, the toolkit first lays the window out at a few pixels while it waits
  // for the frame's size, too small for the menu bar and the scroll bars (GTK complains), and the
  // window passes through that size and its minimum before it gets its own.
  gtk_widget_realize(GetHandle());
  Show(true);
}
