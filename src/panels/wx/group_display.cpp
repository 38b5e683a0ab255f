// Group display window: payload, height fitting, paint and tooltips through the engine model.
#include "panels/wx/group_display.h"

#include "config/settings.h"
#include "drawing/themes.h"
#include "drawing/wx/wx_font.h"
#include "panels/wx/panel_support.h"

vesk_group_display::vesk_group_display(wxWindow *parent, const wxString &name)
    : vesk_embedded_window(parent, wxID_ANY, wxDefaultPosition, wxSize(160, 1), 0, name) {
  // The constructor starts the panel hidden and empty through reset, then measures rows if a font
  // is loaded.
  Bind(wxEVT_MOTION, &vesk_group_display::on_mouse, this);
  reset();
  measure_rows();
}

void vesk_group_display::measure_rows() {
  // Without the medium font the model keeps the row heights it already has.
  if (vesk_medium_fixed_font)
    model.measure(*vesk_medium_fixed_font);
}

void vesk_group_display::paint(vesk_bitmap &bitmap) {
  model.paint(bitmap, vesk_panel_font(), vesk_config::get_group_status_display(),
              vesk_config::get_group_status_inverted_bars(), current_button_theme().slot(1));
}

void vesk_group_display::reset() {
  Hide();
  model.reset();
  vesk_set_panel_tooltip(this, tooltip, nullptr);
  accessible_changed();
}

void vesk_group_display::set_placement(int placement) {
  // The panel repaints only when the placement really changes.
  if (placement == model.placement)
    return;
  model.placement = placement;
  refresh();
}

void vesk_group_display::parse_update(const char *payload) {
  // A payload the model rejects hides the panel and leaves its height as it was.
  if (!model.update(payload)) {
    Hide();
    return;
  }
  fit_height();
  Show(vesk_config::get_group_status_display() != 0);
  refresh();
  // Also when hidden, so a screen reader hears the new state without a repaint.
  accessible_changed();
}

void vesk_group_display::display_mode_changed(int mode) {
  // Mode 0 hides the panel; any other mode shows it only when there are members.
  if (mode == 0)
    Hide();
  else if (!model.members.empty())
    Show();
  refresh();
}

void vesk_group_display::fit_height() {
  const int needed = model.needed_height();
  const wxRect now = GetRect();
  // When the height already fits, the panel is neither moved nor resized.
  if (needed == now.height)
    return;
  int y = now.y, height = needed;
  // The start is the current top with the needed height; vesk_group_fit may change both for the
  // current layout before the panel is placed.
  vesk_group_fit(vesk_config::get_current_layout(), now.y, now.height, needed, &y, &height);
  set_geometry(now.x, y, now.width, height);
}

void vesk_group_display::on_mouse(wxMouseEvent &event) {
  event.Skip();
  const std::string text = model.tooltip_at(event.GetY());
  // An empty text clears the panel's tooltip, since it is passed as nullptr.
  vesk_set_panel_tooltip(this, tooltip, text.empty() ? nullptr : text.c_str());
}
