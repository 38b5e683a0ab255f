// The main window's side of the automap: creating it with its separate frame "Quorveth Map",
// moving it between the main window and that frame, and its size keys and "dirs" routing.
#include "app/wx/main_window.h"

#include "config/settings.h"
#include "panels/automap.h"
#include "panels/wx/automap_window.h"
#include "support/log.h"
#include "text/wx/ansi_display.h"

#include <wx/frame.h>

void vesk_mw::create_automap() {
  // The frame is not shown here; place_automap and show_automap show it while the map is undocked,
  // and it floats above the main window.
  map_frame = new wxFrame(this, wxID_ANY, "Quorveth Map", wxDefaultPosition, wxDefaultSize,
                          wxCAPTION | wxCLOSE_BOX | wxMINIMIZE_BOX | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT);
  // Closing the map's own window turns the map off instead of destroying it.
  map_frame->Bind(wxEVT_CLOSE_WINDOW, [](wxCloseEvent &event) {
    // A close that can be refused, such as from the close box, is vetoed and only the setting
    // changes; a forced close is skipped so wxWidgets goes on to destroy the frame.
    if (event.CanVeto()) {
      event.Veto();
      vesk_config::set_automap_display(0);
    } else {
      event.Skip();
    }
  });
  // The map starts as a child of the main window with a clamped cell size; place_automap later
  // moves it into the frame or the text display.
  automap = new vesk_automap_window(this, vesk_automap_model::clamp_cell_size(vesk_config::get_automap_size()));
}

void vesk_mw::place_automap() {
  if (!automap)
    return;
  const int on = vesk_config::get_automap_display() != 0;
  automap->Show(on);
  if (vesk_config::get_automap_docked()) {
    wxWindow *parent = this;
    // Layout 0 embeds the docked map in the main text display, where place_embedded_automap
    // positions it; every other layout docks it in the main window itself.
    if (vesk_config::get_current_layout() == 0 && main_display)
      parent = main_display;
    if (automap->GetParent() != parent)
      automap->Reparent(parent);
    // Docked, the frame is hidden even when the map is on.
    map_frame->Hide();
    return;
  }
  if (automap->GetParent() != map_frame)
    automap->Reparent(map_frame);
  // Floating, the map sits at the frame's origin and the frame's client area is sized to the map,
  // so the frame fits it exactly.
  automap->set_geometry(0, 0, automap->window_width(), automap->window_height());
  map_frame->SetClientSize(automap->window_width(), automap->window_height());
  map_frame->Show(on);
  map_frame->Refresh(false);
}

void vesk_mw::place_embedded_automap() {
  // Does nothing unless the map is embedded in the main display.
  if (!automap || !main_display || automap->GetParent() != main_display)
    return;
  const vesk_rect r = vesk_place_in_text_corner(main_display->GetClientSize().GetWidth(), automap->window_width(),
                                                automap->window_height(), true, 0)
                         .automap;
  automap->set_geometry(r.x, r.y, r.width, r.height);
}

void vesk_mw::show_automap() {
  if (!automap)
    return;
  const int on = vesk_config::get_automap_display() != 0;
  // Docked and on, the frame is left alone, since place_automap has already hidden it.
  if (!vesk_config::get_automap_docked())
    map_frame->Show(on);
  else if (!on)
    map_frame->Hide();
  automap->Show(on);
}

void vesk_mw::apply_automap_settings() {
  if (!automap)
    return;
  const int size = vesk_automap_model::clamp_cell_size(vesk_config::get_automap_size());
  // The cell size is reset only when the clamped setting differs from the window's.
  if (size != automap->cell_size())
    automap->set_cell_size(size);
  // Placing comes first, so the map has its final parent when it is shown or hidden.
  place_automap();
  show_automap();
}

void vesk_mw::automap_changed() {
  place_automap();
  show_automap();
  layout_windows();
  Refresh(false);
}

// The map's size changes its place in the layout.
void vesk_mw::automap_set_size(int cell_size) {
  automap->set_cell_size(cell_size);
  relayout();
}

void vesk_mw::automap_bigger() {
  automap->bigger();
  relayout();
}

void vesk_mw::automap_smaller() {
  automap->smaller();
  relayout();
}

void vesk_mw::tag_dirs(const char *data) {
  vesk_dirs_payload dirs = vesk_parse_dirs(data);
  // A bad string is only reported, and only above debug level 1; the mask and the direction
  // buttons still get whatever was parsed.
  if (dirs.enable < 0 && vesk_debug_level > 1)
    format_message("Warning in vesk_mw::process_tagged_data(), bad dirs string '%s'.\n", data);
  if (dirs.has_mask && automap)
    automap->set_exit_mask(dirs.mask);
  direction_buttons_dirs(dirs);
}
