// The image button window: mouse events into the model, pictures rendered from the current button
// theme and program fonts, the click and the press handlers.
#include "panels/wx/image_button.h"

#include "drawing/themes.h"
#include "drawing/wx/wx_font.h"
#include "panels/button_bars.h"

// Null until a target is set; every use below checks it first.
vesk_button_target *vesk_buttons_target = nullptr;

vesk_image_button::vesk_image_button(wxWindow *parent, int latching)
    : vesk_embedded_window(parent, wxID_ANY, wxDefaultPosition, wxSize(10, 10), 0, "image button") {
  model.latching = latching;
  // All three mouse buttons and the pointer entering and leaving go through on_mouse and the
  // model.
  for (const wxEventTypeTag<wxMouseEvent> &type :
       {wxEVT_LEFT_DOWN, wxEVT_LEFT_DCLICK, wxEVT_LEFT_UP, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_DCLICK, wxEVT_MIDDLE_UP,
        wxEVT_RIGHT_DOWN, wxEVT_RIGHT_DCLICK, wxEVT_RIGHT_UP, wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW})
    Bind(type, &vesk_image_button::on_mouse, this);
}

void vesk_image_button::set_label(const char *text) {
  model.set_label(text);
  render();
}

void vesk_image_button::set_highlight(int flag) {
  model.highlight = flag;
  render();
}

void vesk_image_button::set_state(int state) {
  model.set_state(state);
  // Only a refresh, because paint chooses among the rendered pictures by state; render does not
  // depend on it.
  refresh();
}

void vesk_image_button::render() {
  if (!vesk_medium_fixed_font)
    return;
  vesk_render_standard(pictures, panel_width(), panel_height(), model.label, model.latching, model.highlight,
                       current_button_theme(), *vesk_medium_fixed_font);
  refresh();
}

void vesk_image_button::press() {
  if (on_press)
    on_press();
}

void vesk_image_button::layout(int resized) {
  if (resized)
    render();
}

void vesk_image_button::paint(vesk_bitmap &bitmap) {
  // A look of zero or more overrides the model's state; vesk_channel_window sets it on channel
  // tabs.
  vesk_paint_button(bitmap, pictures, look >= 0 ? look : model.state, model.hover, flash_state.count > 0, flash_state.shown_count);
}

void vesk_image_button::on_mouse(wxMouseEvent &event) {
  vesk_button_mouse m;
  const wxEventType t = event.GetEventType();
  if (t == wxEVT_LEAVE_WINDOW)
    m = vesk_mouse_leave;
  else if (t == wxEVT_ENTER_WINDOW)
    m = vesk_mouse_enter;
  else if (t == wxEVT_LEFT_DOWN || t == wxEVT_LEFT_DCLICK)
    m = vesk_mouse_left_down; // a quick second press is still a press
  else if (t == wxEVT_LEFT_UP)
    m = vesk_mouse_left_up;
  else if (event.ButtonDown() || event.ButtonDClick())
    m = vesk_mouse_other_down;
  else
    m = vesk_mouse_other_up;
  react(model.mouse(m));
}

void vesk_image_button::react(const vesk_button_reaction &r) {
  // The redraw comes first, the click goes to the target next, and the press handler runs last.
  if (r.redraw)
    refresh();
  if (r.click && vesk_buttons_target)
    vesk_buttons_target->button_click();
  if (r.command)
    press();
}

void vesk_image_button::accessible_info(vesk_accessible_info &info) {
  info.role = access_role;
  info.name = model.label;
  if (model.state == VESK_BUTTON_GREYED)
    info.description = "unavailable";
}

void vesk_image_button::accessible_click() {
  // The mouse's way through the model: in, down (the press), up, out.
  for (vesk_button_mouse m : {vesk_mouse_enter, vesk_mouse_left_down, vesk_mouse_left_up, vesk_mouse_leave})
    react(model.mouse(m));
}

// ---- command and function-key buttons ----

void vesk_command_button::press() {
  // A greyed button sends nothing and does not report button_done.
  if (model.state == VESK_BUTTON_GREYED || !vesk_buttons_target)
    return;
  vesk_buttons_target->button_command(model.command, 1);
  // The target is tested again after the command is sent, so button_done is skipped if the target
  // is gone by then.
  if (vesk_buttons_target)
    vesk_buttons_target->button_done();
}

vesk_fkey_button::vesk_fkey_button(wxWindow *parent, int i) : vesk_image_button(parent, 0), index(i) {
  char command[8];
  // The command comes from the key's index alone and is set once, here.
  vesk_fkey_command(index, command);
  model.set_command(command);
}

void vesk_fkey_button::set_fkey_label(const char *label, int is_defined) {
  model.set_label(label);
  defined = is_defined;
  render();
}

void vesk_fkey_button::render() {
  // Both fonts are needed: the small one for the key's caption, the medium one for the label
  // lines.
  if (!vesk_medium_fixed_font || !vesk_small_fixed_font)
    return;
  char caption[8];
  vesk_fkey_caption(index, caption);
  vesk_fkey_lines lines;
  // The label is split into lines that fit the button's width in the medium font.
  vesk_split_fkey_label(model.label, *vesk_medium_fixed_font, panel_width(), lines);
  vesk_render_fkey(pictures, panel_width(), panel_height(), caption, lines, defined, current_button_theme(),
                   *vesk_small_fixed_font, *vesk_medium_fixed_font);
  refresh();
}

void vesk_fkey_button::accessible_info(vesk_accessible_info &info) {
  // "F1", then what the key does when one is defined.
  char caption[8];
  vesk_fkey_caption(index, caption);
  info.role = vesk_access_role::push_button;
  info.name = caption;
  // The label is added only when the key is defined and the label is not empty, so an undefined
  // key is read as its caption alone.
  if (defined && model.label[0])
    info.name += std::string(" ") + model.label;
}

void vesk_fkey_button::press() {
  if (!vesk_buttons_target)
    return;
  // The command goes out only in connection state 2, while button_done runs whatever the state.
  if (vesk_buttons_target->button_connection_state() == 2)
    vesk_buttons_target->button_command(model.command, 0);
  vesk_buttons_target->button_done();
}
