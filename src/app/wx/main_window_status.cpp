// The main window's side of the status bar, vital bars and group display: creating them, placing
// them after each layout, showing them at log-in, resetting them when the connection ends, and
// following their settings. Their logic stays in the panels.
#include "app/wx/main_window.h"

#include "config/settings.h"
#include "panels/wx/automap_window.h"
#include "panels/wx/group_display.h"
#include "panels/wx/status_bar.h"
#include "panels/wx/vital_bars.h"
#include "text/wx/ansi_display.h"

void vesk_mw::create_status_panels() {
  group_display = new vesk_group_display(this, "main group display");
  status_display = new vesk_vital_bars(this, "main status display");
  status_bar = new vesk_status_bar(this, "main status bar");
  status_bar->scrollback = &main_display->text;
  main_display->following_watcher = status_bar;
}

void vesk_mw::place_group_display() {
  // Left column in layouts 1 and 2; over the main text, bars growing from the right, in layout 0.
  const bool embedded = vesk_config::get_current_layout() == VESK_LAYOUT_EMBEDDED;
  wxWindow *parent = embedded ? (wxWindow *)main_display : (wxWindow *)this;
  if (parent && group_display->GetParent() != parent)
    group_display->Reparent(parent);
  group_display->set_placement(embedded ? VESK_GROUP_EMBEDDED : VESK_GROUP_LEFT_COLUMN);
}

void vesk_mw::place_status_panels(const vesk_layout &out) {
  place_group_display();
  if (out.group_display.placed) {
    const vesk_rect &g = out.group_display.rect;
    group_display->set_geometry(g.x, g.y, g.width, g.height);
    group_display->refresh();
  } else if (group_display->model.placement == VESK_GROUP_EMBEDDED) {
    const bool map_above = vesk_config::get_automap_docked() && vesk_config::get_automap_display();
    const vesk_rect g = vesk_place_in_text_corner(main_display->GetClientSize().GetWidth(), automap->window_width(),
                                                  automap->window_height(), map_above,
                                                  group_display->needed_height())
                            .group;
    group_display->set_geometry(g.x, g.y, g.width, g.height);
    group_display->refresh();
  }
  if (out.status_bar.placed) {
    const vesk_rect &s = out.status_bar.rect;
    status_bar->set_geometry(s.x, s.y, s.width, s.height);
    status_bar->refresh();
  }
  status_display->set_frame_mask(out.vital_frame_mask);
  status_display->set_switches(out.vital_show_bars, out.vital_show_exp, out.vital_show_enemy);
  if (out.vital_bars.placed) {
    const vesk_rect &v = out.vital_bars.rect;
    status_display->set_geometry(v.x, v.y, v.width, v.height);
    status_display->refresh();
  }
}

// At log-in the panels come as their settings say, as when those change while playing.
void vesk_mw::show_status_panels_at_login() {
  status_bar_changed(vesk_config::get_status_bar());
  sky_bar_changed(vesk_config::get_sky_bar());
  vital_bars_changed(vesk_config::get_hpbar_enable(), vesk_config::get_exp_display(),
                     vesk_config::get_enemy_hpbar_enable());
}

void vesk_mw::reset_status_panels() {
  status_bar->reset();
  status_bar->refresh();
  status_display->reset();
  status_display->refresh();
  group_display->reset();
}

void vesk_mw::status_bar_ping_sample(int milliseconds) { status_bar->add_ping_sample(milliseconds); }

// ---- settings host ----

void vesk_mw::status_bar_changed(int on) {
  if (connection_state == playing)
    status_bar->Show(on != 0);
}

void vesk_mw::sky_bar_changed(int on) {
  if (connection_state == playing)
    status_bar->show_sky(on);
}

void vesk_mw::vital_bars_changed(int hpbar, int exp, int enemy_hpbar) {
  status_display->set_switches(hpbar, exp, enemy_hpbar);
  if (connection_state == playing)
    status_display->Show(status_display->any_switch_on());
}

void vesk_mw::group_display_changed(int mode) { group_display->display_mode_changed(mode); }
