// Status bar and sky windows: layout, paint and mouse go to the engine; the window blits.
#include "panels/wx/status_bar.h"

#include "ui/wx/pictures.h"
#include "config/settings.h"
#include "panels/wx/panel_support.h"
#include "support/random.h"
#include "text/text_buffer.h"

// The sky model is held by reference; it is the status bar's own model.sky, which lives as long as
// this child window.
vesk_sky_display::vesk_sky_display(wxWindow *parent, const vesk_sky_model &sky_model)
    : vesk_embedded_window(parent, wxID_ANY, wxPoint(100, 1), wxSize(21, 19), 0, "sky display"),
      sky(sky_model) {
  update_tooltip();
}

void vesk_sky_display::update_tooltip() { vesk_set_panel_tooltip(this, tooltip, sky.tooltip()); }

vesk_status_bar::vesk_status_bar(wxWindow *parent, const wxString &name)
    : vesk_embedded_window(parent, wxID_ANY, wxDefaultPosition, wxSize(400, 21), 0, name) {
  // The bar stays hidden until shown from outside.
  Hide();
  // The stars are made before the sky display that draws them.
  model.sky.make_stars(vesk_main_random);
  sky = new vesk_sky_display(this, model.sky);
  for (const wxEventTypeTag<wxMouseEvent> &type : {wxEVT_MOTION, wxEVT_LEFT_DOWN, wxEVT_ENTER_WINDOW})
    Bind(type, &vesk_status_bar::on_mouse, this);
  reset();
}

// Without a scrollback the bar counts as following, so the lock image does not show.
bool vesk_status_bar::following() const { return !scrollback || scrollback->is_following(); }

void vesk_status_bar::layout(int) {
  const vesk_bitmap *lock = vesk_pictures[vesk_picture_lock];
  // When there is no lock picture, its space is taken as 21 pixels.
  geometry = vesk_layout_status_bar(panel_width(), panel_height(), vesk_panel_font(), lock ? lock->width() : 21);
  const vesk_rect &s = geometry.sky;
  sky->set_geometry(s.x, s.y, s.width, s.height);
  sky->refresh();
}

void vesk_status_bar::paint(vesk_bitmap &bitmap) {
  vesk_status_bar_pictures pictures;
  // The pictures are read afresh on each paint, so a picture changed by the theme shows at the
  // next paint.
  for (int i = 0; i < VESK_STATUS_ICON_COUNT; i++)
    pictures.icons[i] = vesk_pictures[i];
  pictures.lock = vesk_pictures[vesk_picture_lock];
  vesk_paint_status_bar(bitmap, model, geometry, vesk_panel_font(), pictures, following(), &flash());
}

void vesk_status_bar::reset() {
  model.reset();
  Hide();
  show_sky(vesk_config::get_sky_bar());
  vesk_set_panel_tooltip(this, tooltip, nullptr);
}

void vesk_status_bar::update_sky_display(const char *text) {
  // The model returns false when nothing changed, and then nothing is redrawn.
  if (!model.update_sky_display(text))
    return;
  sky->update_tooltip();
  sky->refresh();
  refresh();
}

void vesk_status_bar::set_icons(const char *text) {
  model.set_icons(text);
  refresh();
}

void vesk_status_bar::add_ping_sample(int milliseconds) {
  model.add_ping_sample(milliseconds);
  refresh();
}

void vesk_status_bar::show_sky(int flag) {
  sky->Show(flag != 0);
  if (flag)
    sky->refresh();
}

void vesk_status_bar::on_mouse(wxMouseEvent &event) {
  event.Skip();
  // Only a left press can hit the lock; motion and entering the window only update the tooltip.
  vesk_status_bar_hit hit = vesk_status_bar_mouse(model, geometry, event.GetX(), event.LeftDown(), following());
  if (hit.unlock) {
    // The scrollback follows new text again, and the redraw takes the lock image away.
    scrollback->follow();
    refresh();
    return;
  }
  vesk_set_panel_tooltip(this, tooltip, hit.tooltip);
}
