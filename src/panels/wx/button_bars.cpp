// The button bars' windows: they create their buttons once, copy the models' labels and looks
// onto them, and place them where the bar's rectangle says.
#include "panels/wx/button_bars.h"

// ---- function keys ----

vesk_fkey_manager::vesk_fkey_manager(wxWindow *parent) {
  // The buttons are made once here and stay hidden until set_visible shows them; their accessible
  // names count from 1, so slot 0 is "F1 button".
  owner = parent;
  for (int i = 0; i < VESK_FKEY_COUNT; i++) {
    buttons[i] = new vesk_fkey_button(parent, i);
    buttons[i]->SetName(wxString::Format("F%d button", i + 1));
    buttons[i]->Hide();
  }
}

// The model returns the index of the slot the tag changed; a negative index leaves every button as
// it was.
void vesk_fkey_manager::setup_button(int n, const char *payload) {
  int i = model.setup_button(n, payload);
  if (i >= 0)
    buttons[i]->set_fkey_label(model.slots[i].label, model.slots[i].defined);
}

// Every button is relabelled, not just one, because enable_all can change each slot's label and
// defined mark at once.
void vesk_fkey_manager::set_enabled(bool on) {
  model.enable_all(on ? 1 : 0);
  for (int i = 0; i < VESK_FKEY_COUNT; i++)
    buttons[i]->set_fkey_label(model.slots[i].label, model.slots[i].defined);
}

// Only shows or hides; where the buttons sit comes from set_geometry.
void vesk_fkey_manager::set_visible(int flag) {
  for (vesk_fkey_button *b : buttons)
    b->Show(flag != 0);
}

// The width argument is unused; each button's rectangle comes from the bar's origin, its height
// and the button's index.
void vesk_fkey_manager::set_geometry(int bx, int by, int, int bh) {
  for (int i = 0; i < VESK_FKEY_COUNT; i++) {
    vesk_rect r = vesk_fkey_button_rect(bx, by, bh, i);
    buttons[i]->set_geometry(r.x, r.y, r.width, r.height);
  }
}

// The pictures are drawn from current_button_theme, so a new theme needs every button rendered
// again.
void vesk_fkey_manager::theme_changed() {
  for (vesk_fkey_button *b : buttons)
    b->render();
}

// ---- hints ----

vesk_hint_buttons::vesk_hint_buttons(wxWindow *parent) {
  owner = parent;
  for (int i = 0; i < VESK_HINT_COUNT; i++) {
    buttons[i] = new vesk_command_button(parent);
    buttons[i]->SetName(wxString::Format("hint button %d", i + 1));
    buttons[i]->Hide();
  }
  // Gives the hidden buttons the model's starting labels, commands and looks before the group is
  // first shown.
  sync();
}

void vesk_hint_buttons::sync() {
  for (int i = 0; i < VESK_HINT_COUNT; i++) {
    const vesk_hint_slot &s = model.slots[i];
    vesk_command_button *b = buttons[i];
    b->set_command(s.command);
    b->model.set_label(s.label);
    b->model.highlight = s.highlight;
    b->model.set_state(s.state);
    b->render();
  }
  // Placing the group again lets a slot the model has switched on or off appear or vanish while
  // the bar is shown.
  if (shown)
    set_visible(1);
}

void vesk_hint_buttons::setup_button(const char *tag_name, int n, const char *payload) {
  // The buttons are synced only when the model reports that the tag changed something.
  if (model.setup_button(tag_name, n, payload))
    sync();
}

void vesk_hint_buttons::clear_all() {
  model.clear_all();
  sync();
}

void vesk_hint_buttons::connection_ended() {
  model.connection_ended();
  sync();
}

// Every button starts its flash, including those that are hidden now.
void vesk_hint_buttons::flash() {
  for (vesk_command_button *b : buttons)
    b->start_flash();
}

void vesk_hint_buttons::set_visible(int flag) {
  if (!flag) {
    for (vesk_command_button *b : buttons)
      b->Hide();
    return;
  }
  // Showing goes through set_geometry with the stored rectangle, so only the slots the model
  // places are shown.
  set_geometry(x, y, width, height);
}

void vesk_hint_buttons::set_geometry(int bx, int by, int, int) {
  vesk_rect rects[VESK_HINT_COUNT];
  bool on[VESK_HINT_COUNT];
  model.place(bx, by, rects, on);
  for (int i = 0; i < VESK_HINT_COUNT; i++) {
    // Slots the model places are moved even while the group is hidden, but a slot is shown only
    // when shown is set; slots the model leaves out are always hidden.
    if (on[i]) {
      buttons[i]->set_geometry(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
      buttons[i]->Show(shown != 0);
    } else {
      buttons[i]->Hide();
    }
  }
}

void vesk_hint_buttons::theme_changed() {
  for (vesk_command_button *b : buttons)
    b->render();
}

// ---- directions ----

vesk_direction_buttons::vesk_direction_buttons(wxWindow *parent) {
  owner = parent;
  for (int i = 0; i < VESK_DIRECTION_COUNT; i++) {
    // A direction button's command and label are fixed here from vesk_direction_table; later syncs
    // change only its highlight and state.
    buttons[i] = new vesk_command_button(parent);
    buttons[i]->SetName(wxString::Format("direction button %s", vesk_direction_table[i].label));
    buttons[i]->set_command(vesk_direction_table[i].command);
    buttons[i]->model.set_label(vesk_direction_table[i].label);
    buttons[i]->Hide();
  }
  sync();
}

void vesk_direction_buttons::sync() {
  for (int i = 0; i < VESK_DIRECTION_COUNT; i++) {
    vesk_command_button *b = buttons[i];
    b->model.highlight = model.highlight[i];
    b->model.set_state(model.state[i]);
    b->render();
  }
}

void vesk_direction_buttons::dirs(int enable, int has_mask, int mask) {
  // An enable value of -1 keeps the current enabled state, so dirs(-1, 1, m) changes only the exit
  // mask.
  if (enable == 1 || enable == 0)
    model.set_enabled(enable == 1);
  if (has_mask)
    model.set_mask(mask);
  sync();
}

void vesk_direction_buttons::connection_ended() {
  model.set_enabled(false);
  sync();
}

void vesk_direction_buttons::set_visible(int flag) {
  // Buttons are placed before they are shown, so they appear at the bar's current position.
  if (flag)
    set_geometry(x, y, width, height);
  for (vesk_command_button *b : buttons)
    b->Show(flag != 0);
}

void vesk_direction_buttons::set_geometry(int bx, int by, int, int) {
  for (int i = 0; i < VESK_DIRECTION_COUNT; i++) {
    const vesk_rect &r = vesk_direction_table[i].rect;
    // The table's rectangles are offsets from the bar's origin: with bx 100 and r.x 20 the button
    // lands at x 120.
    buttons[i]->set_geometry(bx + r.x, by + r.y, r.width, r.height);
  }
}

void vesk_direction_buttons::theme_changed() {
  for (vesk_command_button *b : buttons)
    b->render();
}
