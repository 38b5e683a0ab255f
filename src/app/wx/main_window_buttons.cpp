// The main window's routing for the button bars, the channel window and the popups: it creates
// them, hands them their tags and rectangles, and tells them when a connection starts and ends.
#include "app/wx/main_window.h"

#include "config/settings.h"
#include "drawing/wx/wx_font.h"
#include "input/wx/line_edit.h"
#include "panels/automap.h"
#include "panels/wx/automap_window.h"
#include "panels/wx/button_bars.h"
#include "panels/wx/channel_window.h"
#include "panels/wx/popup_windows.h"
#include "panels/wx/vital_bars.h"
#include "sound/mixer.h"
#include "sound/sound_sources.h"
#include "net/tag_dispatch.h"
#include "support/log.h"
#include "text/wx/ansi_display.h"

namespace {

// Pressed buttons reach the server the way typed lines do.
class mw_button_target : public vesk_button_target {
public:
  explicit mw_button_target(vesk_mw *window) : mw(window) {}
  void button_command(const char *text, int echo) override { mw->send_command(text, echo); }
  // After a button's command, focus goes back through transfer_focus_main and the main display, if
  // it exists, follows the newest text again.
  void button_done() override {
    transfer_focus_main(mw);
    if (mw->main_display)
      mw->main_display->text.follow_if_not();
  }
  int button_connection_state() override { return mw->connection_state; }
  // Every click starts a new click sound.
  void button_click() override { add_sound_source(new vesk_click_source); }

private:
  vesk_mw *mw;
};

// The server's "flash" commands, panel by panel.
class mw_flash : public vesk_panel_flash_host {
public:
  explicit mw_flash(vesk_mw *window) : mw(window) {}
  void flash_panel(int panel) override {
    // Unknown panel numbers are ignored; only the automap is tested for null here.
    switch (panel) {
    case vesk_panel_hint_buttons:
      mw->hint_buttons->flash();
      break;
    case vesk_panel_popup_buttons:
      mw->popup_manager->flash();
      break;
    case vesk_panel_main_window:
      mw->main_display->start_flash();
      break;
    case vesk_panel_input_window:
      mw->input_window->start_flash();
      break;
    case vesk_panel_automap:
      if (mw->automap)
        mw->automap->start_flash();
      break;
    case vesk_panel_status_bar:
      // The server's "status_bar" names the hit point, mana and move bars.
      mw->status_display->start_flash();
      break;
    default:
      break;
    }
  }

private:
  vesk_mw *mw;
};

// Holds the one target handed to the buttons through vesk_buttons_target; create_button_panels
// deletes the old one before making a new one.
mw_button_target *button_target = nullptr;

void place(vesk_window_group *group, const vesk_layout_panel &panel) {
  // An unplaced panel keeps its rectangle and a negative show leaves its visibility alone; show is
  // called only on a change, e.g. show 1 while shown is 0.
  if (panel.placed)
    group->place(panel.rect.x, panel.rect.y, panel.rect.width, panel.rect.height);
  if (panel.show >= 0 && panel.show != group->shown)
    group->show(panel.show);
}

} // namespace

void vesk_mw::create_button_panels() {
  // Deleting a null pointer does nothing, so the first call needs no test.
  delete button_target;
  button_target = new mw_button_target(this);
  vesk_buttons_target = button_target;
  fkey_buttons = new vesk_fkey_manager(this);
  hint_buttons = new vesk_hint_buttons(this);
  direction_buttons = new vesk_direction_buttons(this);
  channel_window = new vesk_channel_window(this);
  popup_manager = new vesk_popup_manager(this);
  // The four button groups start marked hidden, so the first layout that gives them a show of 1
  // really shows them; the channel window is not reset here.
  for (vesk_window_group *g : std::initializer_list<vesk_window_group *>{fkey_buttons, hint_buttons, direction_buttons,
                                                                          popup_manager})
    g->shown = 0;
  // The "&Popups" menu: rebuilt from the popup model, its items toggling the popups.
  popup_manager->on_menu_changed = [this] { fill_popups_menu(popup_manager->model.menu_items()); };
  // Every menu id from VESK_POPUP_MENU_FIRST_ID to VESK_POPUP_MENU_RESET, both included, goes to
  // the popup model.
  Bind(wxEVT_MENU, [this](wxCommandEvent &event) { popup_manager->model.menu_command(event.GetId()); },
       VESK_POPUP_MENU_FIRST_ID, VESK_POPUP_MENU_RESET);
}

void vesk_mw::place_button_panels(const vesk_layout &out) {
  place(fkey_buttons, out.fkey_buttons);
  place(hint_buttons, out.hint_buttons);
  place(direction_buttons, out.direction_buttons);
  place(popup_manager, out.popup_bar);
  place(channel_window, out.channel_window);
}

void vesk_mw::button_panels_tag(int handler, const char *name, int number, const char *data) {
  // Tags other than these four are ignored here.
  switch (handler) {
  case vesk_tag_bclear:
    hint_buttons->clear_all();
    break;
  case vesk_tag_window_create:
    popup_manager->create_window(data);
    break;
  case vesk_tag_fkey_button:
    fkey_buttons->setup_button(number, data);
    break;
  case vesk_tag_hint_button:
    hint_buttons->setup_button(name, number, data);
    break;
  }
}

void vesk_mw::direction_buttons_dirs(const vesk_dirs_payload &dirs) {
  direction_buttons->dirs(dirs.enable, dirs.has_mask, dirs.mask);
}

void vesk_mw::tag_config(const char *data) {
  // The flash host lives on the stack, so it is valid only while vesk_config_cmd_process runs.
  mw_flash flash(this);
  vesk_config_cmd_process(data, flash);
}

void vesk_mw::button_panels_login() { fkey_buttons->set_enabled(true); }

// The offline "Connect" and "Quit" go as a connection starts: the game labels its own.
void vesk_mw::button_panels_connecting() { hint_buttons->clear_all(); }

void vesk_mw::button_panels_connection_ended() {
  // Undoes the log-in: the function keys are disabled again, the direction and hint buttons are
  // told the connection ended, and every popup is destroyed.
  hint_buttons->connection_ended();
  fkey_buttons->set_enabled(false);
  direction_buttons->connection_ended();
  popup_manager->model.destroy_all();
}

// ---- channels ----

void vesk_mw::channel_clear_all() { channel_window->remove_all(); }

void vesk_mw::channel_divert_start(const char *channel) { channel_window->divert(channel); }

void vesk_mw::channel_divert_end() { channel_window->end_divert(); }

bool vesk_mw::channel_display_text(const char *text, int length) { return channel_window->display_text(text, length); }

void vesk_mw::channel_window_refresh() { channel_window->refresh_received(); }

vesk_text_buffer *vesk_mw::channel_current_text() {
  // Null when there is no channel window or it is hidden, so callers get no channel text while it
  // is hidden.
  if (!channel_window || !channel_window->shown)
    return nullptr;
  return channel_window->current_text();
}

// ---- popups ----

vesk_ansi_display *vesk_mw::find_popup_display(const char *name) { return popup_manager->find_display(name); }

void vesk_mw::toggle_popup_number(int n) { popup_manager->model.toggle_number(n, connection_state); }

void vesk_mw::save_popup_geometry() { popup_manager->model.save_geometry(); }

void vesk_mw::close_popups() {
  // Tolerates a popup manager that has not been created.
  if (popup_manager)
    popup_manager->model.destroy_all();
}

// ---- themes and fonts ----

void vesk_mw::button_panels_theme_changed() {
  fkey_buttons->theme_changed();
  hint_buttons->theme_changed();
  direction_buttons->theme_changed();
  popup_manager->theme_changed();
  channel_window->theme_changed();
}

void vesk_mw::button_panels_font_changed() {
  // The channel window and the popups take the main text font itself.
  channel_window->set_font(vesk_main_text_font);
  popup_manager->set_font(vesk_main_text_font);
  // The button fonts may have changed with it: every label is drawn again.
  button_panels_theme_changed();
}
