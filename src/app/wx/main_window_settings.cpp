// The main window's side of the settings: it is the settings' host (menus, layout, fonts, themes
// follow a setter), reads the layout switches from the current configuration, and tells the
// server the display settings with the "qvclstatus" line.
#include "app/wx/main_window.h"

#include "config/settings.h"
#include "drawing/themes.h"
#include "drawing/wx/wx_font.h"
#include "input/wx/line_edit.h"
#include "panels/wx/automap_window.h"
#include "support/log.h"
#include "text/wx/ansi_display.h"

#include <wx/font.h>

namespace {

void describe(const vesk_font *font, std::string &description, int &size, int fallback) {
  // With a missing or invalid font the description is empty and the size is the fallback;
  // otherwise it is the native description in UTF-8 and the font's point size.
  description.clear();
  size = fallback;
  if (!font || !font->toolkit_font().IsOk())
    return;
  description = (const char *)font->toolkit_font().GetNativeFontInfoDesc().utf8_str();
  size = font->get_point_size();
}

// A described font, else only the size changes.
void apply(vesk_font *font, const char *description, int size) {
  if (!font)
    return;
  // With a null or empty description, or one the font cannot be built from, only the size is set;
  // after a good build the size is set too when positive and different, e.g. a description at 10
  // points with size 12 ends at 12.
  if (!(description && *description && font->create_from_native(wxString::FromUTF8(description))))
    font->set_point_size(size);
  else if (size > 0 && font->get_point_size() != size)
    font->set_point_size(size);
}

} // namespace

void vesk_startup_settings_host::get_text_font(std::string &description, int &point_size) {
  // The text font falls back to 8 points and the button font to 6; the main window's getters below
  // use the same fallbacks.
  describe(vesk_main_text_font, description, point_size, 8);
}

void vesk_startup_settings_host::get_button_font(std::string &description, int &point_size) {
  describe(vesk_small_fixed_font, description, point_size, 6);
}

void vesk_startup_settings_host::apply_text_font(const char *description, int point_size) {
  apply(vesk_main_text_font, description, point_size);
}

void vesk_mw::get_text_font(std::string &description, int &point_size) {
  describe(vesk_main_text_font, description, point_size, 8);
}

void vesk_mw::get_button_font(std::string &description, int &point_size) {
  describe(vesk_small_fixed_font, description, point_size, 6);
}

void vesk_mw::apply_text_font(const char *description, int point_size) {
  apply(vesk_main_text_font, description, point_size);
}

void vesk_mw::apply_button_font(const char *description, int point_size) {
  // The small font draws the function keys' captions; the labels take the large one, 2 points up.
  apply(vesk_small_fixed_font, description, point_size);
  // For example, 8 points gives 8-point captions and 10-point labels.
  apply(vesk_medium_fixed_font, description, point_size + 2);
}

void vesk_mw::relayout() {
  layout_windows();
  Refresh(false);
}

void vesk_mw::mark_settings_changed() { settings_changed = 1; }

void vesk_mw::main_scrollbar_changed(int on) {
  main_display->show_scrollbar(on != 0);
  main_display->refresh_all();
}

void vesk_mw::layout_changed(int) {
  // The embedded layout moves the docked map into the text area and back.
  place_automap();
  relayout();
}

void vesk_mw::button_theme_changed(int theme) {
  switch_button_theme(theme);
  button_panels_theme_changed();
  // The map's frame is drawn in the button theme's first colour.
  if (automap)
    automap->refresh();
}

void vesk_mw::background_theme_changed(int theme, int pattern) {
  switch_background_theme(theme);
  // The background is rebuilt at the saved size with the new pattern before the relayout draws it.
  background.build_background(saved_width, saved_height, pattern, nullptr, 1);
  relayout();
}

void vesk_mw::configuration_selected() {
  // A newly selected configuration can change the scrollbar, the map's size and place, and the
  // layout, so all three are applied again.
  main_display->show_scrollbar(vesk_config::get_mw_scrollbar_enable() != 0);
  apply_automap_settings();
  relayout();
}

void vesk_mw::fonts_to_panels() {
  // Nothing happens until the main text font exists.
  if (!vesk_main_text_font)
    return;
  main_display->set_font(vesk_main_text_font, vesk_config::get_compact_mode() != 0);
  input_window->set_font(vesk_main_text_font->toolkit_font());
  button_panels_font_changed();
  relayout();
}

void vesk_mw::text_font_to_panels() { fonts_to_panels(); }

void vesk_mw::read_layout_settings() {
  // Copies the layout switches from the current configuration, so layout code works from this
  // snapshot until the next read.
  vesk_layout_settings &s = layout_settings;
  s.current_layout = vesk_config::get_current_layout();
  s.direction_button_enable = vesk_config::get_direction_button_enable();
  s.hint_button_enable = vesk_config::get_hint_button_enable();
  s.fkey_button_display = vesk_config::get_fkey_button_display();
  s.popup_display = vesk_config::get_popup_display();
  s.status_bar = vesk_config::get_status_bar();
  s.hpbar_enable = vesk_config::get_hpbar_enable();
  s.exp_display = vesk_config::get_exp_display();
  s.enemy_hpbar_enable = vesk_config::get_enemy_hpbar_enable();
  s.group_status_display = vesk_config::get_group_status_display();
  s.automap_docked = vesk_config::get_automap_docked();
  s.automap_display = vesk_config::get_automap_display();
  s.input_height = vesk_config::get_input_height();
  s.channel_window_enable = vesk_config::get_channel_window_enable();
  s.channel_window_height = vesk_config::get_channel_window_height();
  background_style = vesk_config::get_theme_bg_setting();
}

void vesk_mw::send_settings_status() {
  // Cleared first; tag_login sets it again at the next log-in.
  settings_changed = 0;
  auto on = [](int value) { return value ? '1' : '0'; };
  int colors = vesk_config::get_font_colors_setting();
  // Twenty one-character flags and a terminating 0, so the array can be appended as a C string;
  // group status and layout give 0, 1 or 2, and the colour setting gives its own digit for 0 to 3
  // and 9 for anything else, e.g. 5 becomes '9'.
  char flags[21] = {
      on(vesk_config::GetSystemAudio()),
      on(vesk_config::get_cmd_separator()),
      on(vesk_config::get_direction_button_enable()),
      on(vesk_config::get_hint_button_enable()),
      on(vesk_config::get_fkey_button_display()),
      on(vesk_config::get_status_bar()),
      on(vesk_config::get_sky_bar()),
      on(vesk_config::get_exp_display()),
      on(vesk_config::get_hpbar_enable()),
      on(vesk_config::get_enemy_hpbar_enable()),
      on(vesk_config::get_popup_display()),
      (char)('0' + (vesk_config::get_group_status_display() == 2 ? 2 : vesk_config::get_group_status_display() ? 1 : 0)),
      (char)('0' + (vesk_config::get_current_layout() == 2 ? 2 : vesk_config::get_current_layout() == 1 ? 1 : 0)),
      on(vesk_config::get_automap_display()),
      on(vesk_config::get_automap_docked()),
      on(vesk_config::get_channel_window_enable()),
      on(vesk_config::get_channel_window_dupe()),
      on(vesk_config::get_colorflash_enable()),
      (char)(colors >= 0 && colors <= 3 ? '0' + colors : '9'),
      on(vesk_system_settings.voting_reminders),
      0,
  };
  vesk_fixed_text line("qvclstatus ");
  line.append(flags);
  // Each theme number is padded to two columns, e.g. themes 3, 12 and 0 give "  3 12  0".
  line.appendf(" %2d %2d %2d", vesk_config::get_current_theme(), vesk_config::get_current_background_theme(),
               vesk_config::get_theme_bg_setting());
  send_command(line.c_str(), 0);
}
