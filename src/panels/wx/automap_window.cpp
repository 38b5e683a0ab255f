// The automap's toolkit side: forwards tags, ticks, sizes and the mouse to the engine model and
// blits what its painters draw; a click on a compass arrow sends that direction to the server.
#include "panels/wx/automap_window.h"

#include "config/settings.h"
#include "drawing/themes.h"
#include "drawing/wx/wx_font.h"
#include "net/connection_state.h"
#include "panels/wx/image_button.h"
#include "sound/mixer.h"

namespace {

// The map's arrows go where the buttons' lines go.
bool logged_in() { return vesk_buttons_target && vesk_buttons_target->button_connection_state() == playing; }

} // namespace

// ---- renderer ----

vesk_automap_renderer::vesk_automap_renderer(wxWindow *parent, int cell_size)
    : vesk_embedded_window(parent, wxID_ANY, wxPoint(1, 22), wxSize(18 * cell_size + 3, 18 * cell_size + 3)),
      model(cell_size) {
  for (const wxEventTypeTag<wxMouseEvent> &type : {wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW, wxEVT_MOTION, wxEVT_LEFT_DOWN})
    Bind(type, &vesk_automap_renderer::on_mouse, this);
}

void vesk_automap_renderer::paint(vesk_bitmap &bitmap) {
  model.logged_in = logged_in();
  vesk_automap_paint_view(model, bitmap, vesk_main_text_font);
}

void vesk_automap_renderer::on_mouse(wxMouseEvent &event) {
  event.Skip();
  if (!logged_in())
    return;
  const int direction = vesk_automap_direction_at(model.view_size(), model.cell_size, event.GetX(), event.GetY());
  if (event.Entering() || event.Leaving()) {
    model.hovering = event.Entering() ? 1 : 0;
    model.hovered_direction = direction;
    refresh();
    return;
  }
  if (event.LeftDown()) {
    if (direction >= 1 && direction <= 10) {
      vesk_buttons_target->button_command(vesk_automap_directions[direction].word, 1);
      model.hovered_direction = direction;
      refresh();
    }
    transfer_focus_main(this);
    return;
  }
  // Motion: redraw only when the arrow under the pointer changes. Without an enter event (the
  // pointer was already inside when the map appeared) motion starts the hover.
  if (direction != model.hovered_direction || !model.hovering) {
    model.hovering = 1;
    model.hovered_direction = direction;
    refresh();
  }
}

// ---- automap window ----

vesk_automap_window::vesk_automap_window(wxWindow *parent, int cell_size)
    : vesk_embedded_window(parent, wxID_ANY, wxDefaultPosition, wxSize(1, 1), 0, "main automap") {
  renderer = new vesk_automap_renderer(this, cell_size);
  set_size(window_width(), window_height());
  add_animation(this);
}

void vesk_automap_window::layout(int) {
  renderer->set_geometry(1, 22, renderer->model.view_size(), renderer->model.view_size());
}

void vesk_automap_window::paint(vesk_bitmap &bitmap) {
  const vesk_frame_flash &f = flash();
  const int frame_state = f.count > 0 ? (f.frame_lit() ? 1 : 2) : 0;
  vesk_automap_paint_header(bitmap, bitmap.width(), bitmap.height(), header, logged_in(), vesk_medium_fixed_font,
                            current_button_theme().slot(0), frame_state);
}

int vesk_automap_window::animate(int ms) {
  if (renderer->model.animating && renderer->model.animate())
    renderer->refresh();
  if (flash().count > 0)
    animate_flash(ms);
  return 1;
}

void vesk_automap_window::receive_map(const char *data, int length) {
  renderer->model.logged_in = logged_in();
  renderer->model.receive_map(data, length);
  renderer->refresh();
}

void vesk_automap_window::walkfail(const char *payload) {
  if (!renderer->model.walkfail(payload))
    return;
  renderer->refresh();
  // The thump; with audio off the mixer frees it at once.
  add_sound_source(new vesk_tone_source);
}

void vesk_automap_window::set_exit_mask(int mask) {
  renderer->model.exit_mask = mask;
  renderer->refresh();
  // Only the map below repaints: the exits are in this window's words.
  accessible_changed();
}

void vesk_automap_window::accessible_info(vesk_accessible_info &info) {
  vesk_fixed_text words;
  vesk_automap_describe(header, renderer->model.exit_mask, logged_in(), words);
  info.role = vesk_access_role::label;
  info.name = words.c_str();
  info.description = words.c_str();
}

void vesk_automap_window::set_area_name(const char *text) {
  header.set_area_name(text);
  refresh();
}

void vesk_automap_window::set_combat(int on) {
  header.in_combat = on;
  refresh();
}

void vesk_automap_window::clear() {
  header.in_combat = 0;
  header.area_name.clear();
  renderer->model.logged_in = logged_in();
  renderer->model.clear();
  refresh();
  renderer->refresh();
}

void vesk_automap_window::size_changed() {
  vesk_config::set_automap_size(renderer->model.cell_size);
  set_size(window_width(), window_height());
  refresh();
  renderer->refresh();
}

void vesk_automap_window::set_cell_size(int value) {
  renderer->model.logged_in = logged_in();
  renderer->model.set_size(value);
  size_changed();
}

void vesk_automap_window::bigger() { set_cell_size(cell_size() + 2); }

void vesk_automap_window::smaller() {
  renderer->model.logged_in = logged_in();
  renderer->model.smaller();
  size_changed();
}
