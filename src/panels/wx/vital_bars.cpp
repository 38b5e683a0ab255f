// Vital bars window: payloads, layout, paint and tooltips go to the engine model.
#include "panels/wx/vital_bars.h"

#include "config/settings.h"
#include "panels/wx/panel_support.h"

// Only motion is bound, and it is used for the tooltips.
vesk_vital_bars::vesk_vital_bars(wxWindow *parent, const wxString &name)
    : vesk_embedded_window(parent, wxID_ANY, wxDefaultPosition, wxSize(400, 21), 0, name) {
  Bind(wxEVT_MOTION, &vesk_vital_bars::on_mouse, this);
  // The window starts empty and hidden.
  reset();
}

void vesk_vital_bars::layout(int) { model.layout(panel_width(), panel_height(), vesk_panel_font()); }

void vesk_vital_bars::paint(vesk_bitmap &bitmap) { model.paint(bitmap, vesk_panel_font(), &flash()); }

void vesk_vital_bars::reset() {
  model.reset();
  Hide();
}

void vesk_vital_bars::set_hp(const char *text) {
  if (model.set_hp(text))
    refresh();
}

void vesk_vital_bars::set_enemy(const char *text) {
  // Whether any of the three bars is enabled, which lets the model decide whether the window shows
  // at all.
  const int any = vesk_config::get_exp_display() || vesk_config::get_hpbar_enable() ||
                  vesk_config::get_enemy_hpbar_enable();
  vesk_vital_bars_model::enemy_result r = model.set_enemy(text, vesk_config::get_enemy_hpbar_enable(), any);
  // A show of -1 leaves the window's visibility as it is.
  if (r.show >= 0)
    Show(r.show != 0);
  if (r.redraw)
    refresh();
}

void vesk_vital_bars::set_experience(const char *text) {
  if (model.set_experience(text, vesk_config::get_exp_display()))
    refresh();
}

void vesk_vital_bars::set_switches(int hpbar_enable, int exp_display, int enemy_hpbar_enable) {
  model.show_bars = hpbar_enable != 0;
  model.show_exp = exp_display != 0;
  model.show_enemy = enemy_hpbar_enable != 0;
  // The layout is redone because the switches change which bars take space.
  layout(0);
  refresh();
}

void vesk_vital_bars::on_mouse(wxMouseEvent &event) {
  event.Skip();
  // The model finds the bar under the pointer; the tooltip is only changed when its text differs.
  vesk_set_panel_tooltip(this, tooltip, model.tooltip_at(event.GetX(), event.GetY()));
}
