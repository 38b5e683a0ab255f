// The panel set: creating the panels, placing them, their part in the connection's start and end,
// the tags they own, the settings that change them, and where server text goes.
#include "app/wx/panel_set.h"

#include "app/wx/main_window.h"
#include "app/wx/menu_actions.h"
#include "config/settings.h"
#include "drawing/wx/wx_font.h"
#include "input/wx/line_edit.h"
#include "net/tag_dispatch.h"
#include "panels/automap.h"
#include "panels/wx/automap_window.h"
#include "panels/wx/button_bars.h"
#include "panels/wx/channel_window.h"
#include "panels/wx/group_display.h"
#include "panels/wx/popup_windows.h"
#include "panels/wx/status_bar.h"
#include "panels/wx/vital_bars.h"
#include "sound/mixer.h"
#include "sound/sound_sources.h"
#include "support/log.h"
#include "text/wx/ansi_display.h"
#include "text/wx/textctrl.h"

#include <cstring>
#include <wx/frame.h>
#include <wx/scrolbar.h>

namespace {

// Pressed buttons (and the map's arrows) reach the server the way typed lines do.
class mw_button_target : public vesk_button_target {
public:
  explicit mw_button_target(vesk_mw &window) : mw(window) {}
  void button_command(const char *text, int echo) override { mw.send_command(text, echo); }
  // After a button has sent its command, focus goes back through transfer_focus_main. The main
  // scrollback is then brought back to following if it was scrolled back.
  void button_done() override {
    transfer_focus_main(&mw);
    if (mw.panels.main_display)
      mw.panels.main_display->text.follow_if_not();
  }
  int button_connection_state() override { return mw.connection_state; }
  // Each press adds a new click source, so quick presses each give their own click.
  void button_click() override { add_sound_source(new vesk_click_source); }

private:
  vesk_mw &mw;
};

// The input line's way to the server, the scrollbacks, the settings and the panels its keys reach.
class mw_line_edit_host : public vesk_line_edit_host {
public:
  explicit mw_line_edit_host(vesk_mw &owner) : mw(owner) {}
  void send_command(const char *text, int echo) override { mw.send_command(text, echo); }
  void send_line(const char *text) override { mw.send_line(text); }
  void reset_output_state() override { mw.reset_output_state(); }
  void show_local_text(const char *text) override { mw.show_local_text(text); }
  // Null until create() has made the main display.
  vesk_text_buffer *main_display_text() override {
    return mw.panels.main_display ? &mw.panels.main_display->text : nullptr;
  }
  // Null while the channel window is hidden; see channel_current_text.
  vesk_text_buffer *channel_display_text() override { return mw.panels.channel_current_text(); }
  void toggle_popup_button(int n) override { mw.panels.toggle_popup_number(n); }
  int host_connection_state() override { return mw.connection_state; }
  bool input_held() override { return mw.connection.is_held(); }
  void relayout() override { mw.relayout(); }
  void automap_bigger() override { mw.panels.automap_bigger(); }
  void automap_smaller() override { mw.panels.automap_smaller(); }
  void open_find() override {
    if (mw.panels.main_display)
      mw.panels.main_display->open_find();
  }
  void stop_speech() override { mw.speech.stop(); }
  int main_font_size() override { return vesk_config::get_font_size(); }
  void set_main_font_size(int size) override {
    vesk_config::set_font_size(size);
    vesk_config::apply_font();
    mw.fonts_to_panels();
  }
  // An unknown name reads as 0, and writes to it are ignored.
  int get_setting(const char *name) override {
    const setting_entry *e = find(name);
    return e ? e->get() : 0;
  }
  void set_setting(const char *name, int value) override {
    if (const setting_entry *e = find(name))
      e->set(value);
  }
  // Every other name falls to the base class's toggle.
  void toggle_setting(const char *name) override {
    // The group display comes back in the mode it had, not merely "on".
    if (name && std::strcmp(name, "group_status_display") == 0)
      vesk_config::toggle_group_status_display();
    else
      vesk_line_edit_host::toggle_setting(name);
  }

private:
  struct setting_entry {
    const char *name;
    int (*get)();
    void (*set)(int);
  };
  // The settings the line's keys read or change.
  static const setting_entry *find(const char *name) {
    // Built once and searched by strcmp, first match first. A null name never matches, so it
    // reaches neither get nor set.
    static const setting_entry table[] = {
        {"cmd_pushthrough", vesk_config::get_cmd_pushthrough, vesk_config::set_cmd_pushthrough},
        {"keypad_walking", vesk_config::get_keypad_walking, vesk_config::set_keypad_walking},
        {"locking_scrollback_enable", vesk_config::get_locking_scrollback_enable,
         vesk_config::set_locking_scrollback_enable},
        {"automap_display", vesk_config::get_automap_display, vesk_config::set_automap_display},
        {"group_status_display", vesk_config::get_group_status_display, vesk_config::set_group_status_display},
        {"hpbar_enable", vesk_config::get_hpbar_enable, vesk_config::set_hpbar_enable},
        {"enemy_hpbar_enable", vesk_config::get_enemy_hpbar_enable, vesk_config::set_enemy_hpbar_enable},
        {"exp_display", vesk_config::get_exp_display, vesk_config::set_exp_display},
        {"fkey_button_display", vesk_config::get_fkey_button_display, vesk_config::set_fkey_button_display},
        {"popup_display", vesk_config::get_popup_display, vesk_config::set_popup_display},
        {"mw_scrollbar_enable", vesk_config::get_mw_scrollbar_enable, vesk_config::set_mw_scrollbar_enable},
        {"channel_window_height", vesk_config::get_channel_window_height, vesk_config::set_channel_window_height},
        {"input_height", vesk_config::get_input_height, vesk_config::set_input_height},
    };
    for (const setting_entry &e : table)
      if (name && std::strcmp(e.name, name) == 0)
        return &e;
    return nullptr;
  }

  vesk_mw &mw;
};

// The server's "flash" commands, panel by panel.
class panel_flash : public vesk_panel_flash_host {
public:
  explicit panel_flash(vesk_panel_set &set) : panels(set) {}
  // Panel numbers that are not listed are ignored. Only the automap is tested for null here; the
  // other panels are assumed to have been made by create().
  void flash_panel(int panel) override {
    switch (panel) {
    case vesk_panel_hint_buttons:
      panels.hint_buttons->flash();
      break;
    case vesk_panel_popup_buttons:
      panels.popup_manager->flash();
      break;
    case vesk_panel_main_window:
      panels.main_display->start_flash();
      break;
    case vesk_panel_input_window:
      panels.input_window->start_flash();
      break;
    case vesk_panel_automap:
      if (panels.automap)
        panels.automap->start_flash();
      break;
    case vesk_panel_status_bar:
      // The server's "status_bar" names the hit point, mana and move bars.
      panels.status_display->start_flash();
      break;
    default:
      break;
    }
  }

private:
  vesk_panel_set &panels;
};

// A placed rectangle moves the group. A show value below zero leaves its visibility alone. show()
// is called only when the value differs from group->shown, so laying out again does not show or
// hide an unchanged group.
void place(vesk_window_group *group, const vesk_layout_panel &panel) {
  if (panel.placed)
    group->place(panel.rect.x, panel.rect.y, panel.rect.width, panel.rect.height);
  if (panel.show >= 0 && panel.show != group->shown)
    group->show(panel.show);
}

} // namespace

vesk_panel_set::vesk_panel_set(vesk_mw &owner) : mw(owner) {}

// Clears the global target only if it still points at this set's target, so a target set up since
// is left alone. button_target itself is freed with the set.
vesk_panel_set::~vesk_panel_set() {
  if (vesk_buttons_target == button_target.get())
    vesk_buttons_target = nullptr;
}

// The order matters. input_host must exist before the line edit is given its pointer. The main
// display must exist before the status bar takes its text as scrollback. output_display starts at
// the main display, where undiverted text goes.
void vesk_panel_set::create() {
  input_host.reset(new mw_line_edit_host(mw));
  input_window = new vesk_line_edit(&mw, input_host.get(), wxID_ANY, "main input window");
  main_display = new vesk_ansi_display(&mw, wxID_ANY, "Game text");
  main_display->textctrl->speak_arrivals(true);
  output_display = main_display;

  button_target.reset(new mw_button_target(mw));
  vesk_buttons_target = button_target.get();
  fkey_buttons = new vesk_fkey_manager(&mw);
  hint_buttons = new vesk_hint_buttons(&mw);
  direction_buttons = new vesk_direction_buttons(&mw);
  channel_window = new vesk_channel_window(&mw);
  popup_manager = new vesk_popup_manager(&mw);
  // These four groups start marked hidden. The first layout's place() then shows only those its
  // show value turns on. The channel window is not in the list and keeps its own initial state.
  for (vesk_window_group *g : std::initializer_list<vesk_window_group *>{fkey_buttons, hint_buttons, direction_buttons,
                                                                          popup_manager})
    g->shown = 0;
  // The "&Popups" menu: rebuilt from the popup model, its items toggling the popups.
  popup_manager->on_menu_changed = [this] { mw.menu_actions.fill_popups_menu(popup_manager->model.menu_items()); };
  // One binding covers the whole id range from VESK_POPUP_MENU_FIRST_ID to VESK_POPUP_MENU_RESET.
  // The model gets the raw id and decides what it means.
  mw.Bind(wxEVT_MENU, [this](wxCommandEvent &event) { popup_manager->model.menu_command(event.GetId()); },
          VESK_POPUP_MENU_FIRST_ID, VESK_POPUP_MENU_RESET);

  // The undocked map's own floating tool window. place_automap reparents the map into it when
  // undocked.
  map_frame = new wxFrame(&mw, wxID_ANY, "Quorveth Map", wxDefaultPosition, wxDefaultSize,
                          wxCAPTION | wxCLOSE_BOX | wxMINIMIZE_BOX | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT);
  // Closing the map's own window turns the map off instead of destroying it.
  map_frame->Bind(wxEVT_CLOSE_WINDOW, [](wxCloseEvent &event) {
    // When the close cannot be vetoed, Skip lets the default handling go on, so the frame can
    // still be closed for good.
    if (event.CanVeto()) {
      event.Veto();
      vesk_config::set_automap_display(0);
    } else {
      event.Skip();
    }
  });
  // The configured size is clamped before use, so a bad value in the settings cannot give an
  // out-of-range cell size.
  automap = new vesk_automap_window(&mw, vesk_automap_model::clamp_cell_size(vesk_config::get_automap_size()));

  // The same wiring as elsewhere: the status bar watches the main scrollback and is told when it
  // starts or stops following.
  group_display = new vesk_group_display(&mw, "main group display");
  status_display = new vesk_vital_bars(&mw, "main status display");
  status_bar = new vesk_status_bar(&mw, "main status bar");
  status_bar->scrollback = &main_display->text;
  main_display->following_watcher = status_bar;

  // The font and compact mode of the configuration loaded at start-up.
  if (vesk_main_text_font) {
    input_window->set_font(vesk_main_text_font->toolkit_font());
    main_display->set_font(vesk_main_text_font, vesk_config::get_compact_mode() != 0);
  }
  // Its scrollback limit too, before any log-in selects a character.
  main_display->interpreter.set_line_limit(vesk_config::get_scrollback_lines());
}

// ---- placing ----

void vesk_panel_set::fill_layout_input(vesk_layout_input &in) const {
  // Sizes only the panels know: the group's needed height from its members, and the map's size
  // from its cell size.
  in.group_display_height = group_display->needed_height();
  in.automap_width = automap->window_width();
  in.automap_height = automap->window_height();
}

// Status panels go first, because place_group_display may reparent the group display before its
// rectangle is set. The main display and the input line are always given their rectangles, even
// when these are empty.
void vesk_panel_set::place(const vesk_layout &out) {
  place_status_panels(out);
  // Panels that do not exist yet keep their rectangles empty: the background shows there.
  const vesk_rect &m = out.main_display.rect;
  main_display->set_geometry(m.x, m.y, m.width, m.height);
  const vesk_rect &i = out.input_line.rect;
  input_window->SetSize(i.x, i.y, i.width, i.height);
  if (out.automap.placed)
    automap->set_geometry(out.automap.rect.x, out.automap.rect.y, out.automap.rect.width, out.automap.rect.height);
  // Three cases for the map. In its frame, the frame is sized to the layout's rectangle. Placed by
  // the layout, it was moved just above. Neither, and it is docked in the text area.
  if (out.automap_in_frame)
    map_frame->SetClientSize(out.map_frame.rect.width, out.map_frame.rect.height);
  else if (!out.automap.placed)
    place_embedded_automap();
  ::place(fkey_buttons, out.fkey_buttons);
  ::place(hint_buttons, out.hint_buttons);
  ::place(direction_buttons, out.direction_buttons);
  ::place(popup_manager, out.popup_bar);
  ::place(channel_window, out.channel_window);
  // The main display's size may have changed, so its text is brought back to following the end.
  main_display->text.follow_if_not();
}

void vesk_panel_set::place_group_display() {
  // Left column in layouts 1 and 2; over the main text, bars growing from the right, in layout 0.
  const bool embedded = vesk_config::get_current_layout() == VESK_LAYOUT_EMBEDDED;
  wxWindow *parent = embedded ? (wxWindow *)main_display : (wxWindow *)&mw;
  // Reparent only when the parent really changes; place runs on every layout.
  if (parent && group_display->GetParent() != parent)
    group_display->Reparent(parent);
  group_display->set_placement(embedded ? VESK_GROUP_EMBEDDED : VESK_GROUP_LEFT_COLUMN);
}

void vesk_panel_set::place_status_panels(const vesk_layout &out) {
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
  // The frame mask and switches come from every layout, even when the bars get no new rectangle.
  status_display->set_frame_mask(out.vital_frame_mask);
  status_display->set_switches(out.vital_show_bars, out.vital_show_exp, out.vital_show_enemy);
  if (out.vital_bars.placed) {
    const vesk_rect &v = out.vital_bars.rect;
    status_display->set_geometry(v.x, v.y, v.width, v.height);
    status_display->refresh();
  }
}

// The map is shown or hidden first, docked or not. Docked, it lives in the main display in layout
// 0 and in the window otherwise, and its frame is hidden. Undocked, it sits at the frame's origin
// and the frame's client area is sized to the map, then shown as the setting says.
void vesk_panel_set::place_automap() {
  if (!automap)
    return;
  const int on = vesk_config::get_automap_display() != 0;
  automap->Show(on);
  if (vesk_config::get_automap_docked()) {
    wxWindow *parent = &mw;
    if (vesk_config::get_current_layout() == 0 && main_display)
      parent = main_display;
    if (automap->GetParent() != parent)
      automap->Reparent(parent);
    map_frame->Hide();
    return;
  }
  if (automap->GetParent() != map_frame)
    automap->Reparent(map_frame);
  automap->set_geometry(0, 0, automap->window_width(), automap->window_height());
  map_frame->SetClientSize(automap->window_width(), automap->window_height());
  map_frame->Show(on);
  map_frame->Refresh(false);
}

// Layout 0 has no left column: the docked map sits in the text area's top-right corner.
void vesk_panel_set::place_embedded_automap() {
  if (!automap || !main_display || automap->GetParent() != main_display)
    return;
  const vesk_rect r = vesk_place_in_text_corner(main_display->GetClientSize().GetWidth(), automap->window_width(),
                                                automap->window_height(), true, 0)
                         .automap;
  automap->set_geometry(r.x, r.y, r.width, r.height);
}

// Undocked, the frame follows the setting. Docked, the frame is only hidden, never shown. Example:
// docked and on leaves the frame as it is and shows the map.
void vesk_panel_set::show_automap() {
  if (!automap)
    return;
  const int on = vesk_config::get_automap_display() != 0;
  if (!vesk_config::get_automap_docked())
    map_frame->Show(on);
  else if (!on)
    map_frame->Hide();
  automap->Show(on);
}

// The map's size changes its place in the layout.
void vesk_panel_set::automap_set_size(int cell_size) {
  // A new cell size changes the map's rectangle, so the whole window is laid out again.
  // automap_bigger and automap_smaller do the same after their steps.
  automap->set_cell_size(cell_size);
  mw.relayout();
}

void vesk_panel_set::automap_bigger() {
  automap->bigger();
  mw.relayout();
}

void vesk_panel_set::automap_smaller() {
  automap->smaller();
  mw.relayout();
}

// ---- the connection ----

// The offline "Connect" and "Quit" go as a connection starts: the game labels its own.
void vesk_panel_set::connecting() { hint_buttons->clear_all(); }

// As these three methods select them, the input history is 0 offline, 1 once connected and 2 after
// log-in.
void vesk_panel_set::connected() {
  main_display->refresh_all();
  input_window->select_history(1);
}

// At log-in the panels come as their settings say, as when those change while playing.
void vesk_panel_set::logged_in() {
  input_window->select_history(2);
  show_automap();
  status_bar_changed(vesk_config::get_status_bar());
  sky_bar_changed(vesk_config::get_sky_bar());
  vital_bars_changed(vesk_config::get_hpbar_enable(), vesk_config::get_exp_display(),
                     vesk_config::get_enemy_hpbar_enable());
  // Leaves any password mode a log-in prompt turned on, and then enables the function keys.
  set_secret(false);
  fkey_buttons->set_enabled(true);
}

// Diversions end before the popups are destroyed. That way output_display already points at the
// main display when the popup it pointed to goes away.
void vesk_panel_set::connection_ended() {
  // A diversion left open would send the next session's text to a closed popup or channel.
  end_all_diversions();
  input_window->select_history(0);
  hint_buttons->connection_ended();
  fkey_buttons->set_enabled(false);
  direction_buttons->connection_ended();
  popup_manager->model.destroy_all();
  show_automap();
  status_bar->reset();
  status_bar->refresh();
  status_display->reset();
  status_display->refresh();
  group_display->reset();
  automap->clear();
}

// The flag is kept even before the input line exists; only the input line's mode is skipped then.
void vesk_panel_set::set_secret(bool on) {
  secret = on;
  if (!input_window)
    return;
  if (on)
    input_window->enter_secret_mode();
  else
    input_window->leave_secret_mode();
}

// ---- tags ----

bool vesk_panel_set::tag(int handler, const char *name, int number, const char *data, int length) {
  // Returns false for tags it does not handle, so the caller knows the tag went unused. Append
  // sends text to a popup as it is. Divert also clears the popup and holds its updates until
  // undivert. chdiv sets channel_divert, which show_text reads.
  switch (handler) {
  case vesk_tag_append:
    divert_output(data, false);
    return true;
  case vesk_tag_unappend:
    end_append();
    return true;
  case vesk_tag_chdiv:
    channel_window->divert(data);
    channel_divert = 1;
    return true;
  case vesk_tag_chudiv:
    channel_window->end_divert();
    channel_divert = 0;
    return true;
  case vesk_tag_divert:
    divert_output(data, true);
    return true;
  case vesk_tag_undivert:
    end_divert();
    return true;
  case vesk_tag_map:
    automap->receive_map(data, length);
    return true;
  case vesk_tag_walkfail:
    automap->walkfail(data);
    return true;
  case vesk_tag_dirs: {
    // A negative enable marks a string that could not be read; that is only logged. The map gets
    // an exit mask only when one came. The direction buttons get all three values either way.
    vesk_dirs_payload dirs = vesk_parse_dirs(data);
    if (dirs.enable < 0 && vesk_debug_level > 1)
      format_message("Warning in vesk_mw::process_tagged_data(), bad dirs string '%s'.\n", data);
    if (dirs.has_mask && automap)
      automap->set_exit_mask(dirs.mask);
    direction_buttons->dirs(dirs.enable, dirs.has_mask, dirs.mask);
    return true;
  }
  case vesk_tag_areaname:
    automap->set_area_name(data);
    return true;
  case vesk_tag_combat:
    automap->set_combat(1);
    return true;
  case vesk_tag_ncombat:
    automap->set_combat(0);
    // Then the enemy is gone.
    status_display->set_enemy("");
    return true;
  case vesk_tag_skystate:
    status_bar->update_sky_display(data);
    return true;
  case vesk_tag_icons:
    status_bar->set_icons(data);
    return true;
  case vesk_tag_hp:
    status_display->set_hp(data);
    return true;
  case vesk_tag_enemyhp:
    status_display->set_enemy(data);
    return true;
  case vesk_tag_xpp:
    status_display->set_experience(data);
    return true;
  case vesk_tag_group:
    group_display->parse_update(data);
    return true;
  case vesk_tag_config: {
    // The flash host lives on the stack only for this one configuration command.
    panel_flash flash(*this);
    vesk_config_cmd_process(data, flash);
    return true;
  }
  case vesk_tag_bclear:
    hint_buttons->clear_all();
    return true;
  case vesk_tag_window_create:
    popup_manager->create_window(data);
    return true;
  case vesk_tag_fkey_button:
    fkey_buttons->setup_button(number, data);
    return true;
  case vesk_tag_hint_button:
    hint_buttons->setup_button(name, number, data);
    return true;
  default:
    return false;
  }
}

// ---- where server text goes ----

void vesk_panel_set::show_text(const char *text, int length) {
  // Undiverted text goes to the current output, which may be a popup. Channel text also reaches
  // the main display when the channel window did not take it, the channel window is off, or
  // duplication is set. Example: taken, on, no duplication gives the channel window alone.
  if (!channel_divert) {
    output_display->process_text_data(text, length);
    return;
  }
  bool taken = channel_window->display_text(text, length);
  if (!taken || !vesk_config::get_channel_window_enable() || vesk_config::get_channel_window_dupe())
    main_display->process_text_data(text, length);
}

// An unknown popup name sends output back to the main display. The attributes are reset first, so
// the notice does not take on colours left from server text.
void vesk_panel_set::divert_output(const char *popup_name, bool suspend_and_clear) {
  vesk_ansi_display *popup = find_popup_display(popup_name);
  if (popup) {
    output_display = popup;
    if (suspend_and_clear) {
      popup->interpreter.suspend_updates();
      popup->interpreter.clear();
    }
    return;
  }
  output_display = main_display;
  main_display->reset_attributes();
  mw.show_local_text("\n");
  mw.show_local_text("Sorry, no popup window by that name has been defined.\n");
  mw.show_local_text("\n");
  main_display->refresh_all();
}

void vesk_panel_set::end_divert() {
  vesk_ansi_display *d = output_display;
  d->refresh_all();
  // Without a diversion there is nothing to rebuild, and the main display keeps its place.
  if (d != main_display) {
    int thumb = d->scrollbar ? d->scrollbar->GetThumbPosition() : 0;
    d->interpreter.resume_updates();
    d->text.scroll_to_line(thumb);
  }
  output_display = main_display;
}

// An append never held updates, so nothing is resumed; the popup simply jumps to its end.
void vesk_panel_set::end_append() {
  vesk_ansi_display *d = output_display;
  d->refresh_all();
  if (d != main_display)
    d->text.scroll_to_end();
  output_display = main_display;
}

// Updates are resumed only when a divert held them; an append leaves them running. The channel
// diversion is ended only if one is open, and the flag is cleared either way.
void vesk_panel_set::end_all_diversions() {
  if (output_display != main_display && output_display->interpreter.updates_suspended)
    output_display->interpreter.resume_updates();
  output_display = main_display;
  if (channel_divert)
    channel_window->end_divert();
  channel_divert = 0;
}

void vesk_panel_set::text_received() {
  // New text changes only the scrollback: the frame around it follows the scroll lock, which
  // repaints it itself; repainting it too added a second paint and blit to every frame of a flood.
  if (main_display->interpreter.text_received)
    main_display->refresh_text();
  // The channel window is refreshed whatever the main display received.
  channel_window->refresh_received();
}

vesk_text_buffer *vesk_panel_set::channel_current_text() {
  if (!channel_window || !channel_window->shown)
    return nullptr;
  return channel_window->current_text();
}

// Goes to the current output, so a colour flash during a diversion lands in the popup. Null text
// becomes an empty string.
void vesk_panel_set::color_flash(const char *text) {
  if (output_display && output_display->textctrl)
    output_display->textctrl->parse_colorflash(text ? text : "");
}

void vesk_panel_set::ping_sample(int milliseconds) { status_bar->add_ping_sample(milliseconds); }

void vesk_panel_set::channel_clear_all() { channel_window->remove_all(); }

vesk_ansi_display *vesk_panel_set::find_popup_display(const char *name) { return popup_manager->find_display(name); }

// The popup model is given the connection state to decide what the toggle may do.
void vesk_panel_set::toggle_popup_number(int n) { popup_manager->model.toggle_number(n, mw.connection_state); }

// ---- settings ----

void vesk_panel_set::status_bar_changed(int on) {
  // Outside play the setting changes nothing on screen; logged_in applies it at the next log-in.
  if (mw.connection_state == playing)
    status_bar->Show(on != 0);
}

void vesk_panel_set::sky_bar_changed(int on) {
  if (mw.connection_state == playing)
    status_bar->show_sky(on);
}

// The switches are stored in every state, so the next log-in uses them. Visibility changes only
// while playing, and the bars show if any switch is on.
void vesk_panel_set::vital_bars_changed(int hpbar, int exp, int enemy_hpbar) {
  status_display->set_switches(hpbar, exp, enemy_hpbar);
  if (mw.connection_state == playing)
    status_display->Show(status_display->any_switch_on());
}

void vesk_panel_set::group_display_changed(int mode) { group_display->display_mode_changed(mode); }

void vesk_panel_set::main_scrollbar_changed(int on) {
  main_display->show_scrollbar(on != 0);
  // Turning the scrollbar on or off changes the text's width, so all of it is drawn again.
  main_display->refresh_all();
}

void vesk_panel_set::redraw_buttons() {
  fkey_buttons->theme_changed();
  hint_buttons->theme_changed();
  direction_buttons->theme_changed();
  popup_manager->theme_changed();
  channel_window->theme_changed();
}

void vesk_panel_set::button_theme_changed() {
  redraw_buttons();
  // The map's frame is drawn in the button theme's first colour.
  if (automap)
    automap->refresh();
}

void vesk_panel_set::fonts_changed() {
  if (!vesk_main_text_font)
    return;
  // Does nothing until a main font exists. The text panels get the font object, while the input
  // line gets the toolkit font.
  main_display->set_font(vesk_main_text_font, vesk_config::get_compact_mode() != 0);
  input_window->set_font(vesk_main_text_font->toolkit_font());
  channel_window->set_font(vesk_main_text_font);
  popup_manager->set_font(vesk_main_text_font);
  // The button fonts may have changed with it: every label is drawn again.
  redraw_buttons();
}

// The scrollbar and the line limit come from the selected configuration. The map's cell size is
// set only when the clamped value differs from its current one. place_automap and show_automap
// then apply its docking and display settings.
void vesk_panel_set::configuration_selected() {
  main_display->show_scrollbar(vesk_config::get_mw_scrollbar_enable() != 0);
  main_display->interpreter.set_line_limit(vesk_config::get_scrollback_lines());
  if (!automap)
    return;
  const int size = vesk_automap_model::clamp_cell_size(vesk_config::get_automap_size());
  if (size != automap->cell_size())
    automap->set_cell_size(size);
  place_automap();
  show_automap();
}

// ---- what the panels keep ----

void vesk_panel_set::save() { popup_manager->model.save_geometry(); }

void vesk_panel_set::close_popups() {
  // Safe to reach before create() has made the popup manager.
  if (popup_manager)
    popup_manager->model.destroy_all();
}
