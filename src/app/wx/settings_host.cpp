// The settings' host: fonts described and applied, and each setter's effect on the main window,
// its menus and its panels.
#include "app/wx/settings_host.h"

#include "app/wx/main_window.h"
#include "app/wx/panel_set.h"
#include "drawing/themes.h"
#include "drawing/wx/wx_font.h"
#include "sound/mixer.h"
#include "text/wx/ansi_display.h"

#include <wx/font.h>

namespace {

// Without a usable font the description stays empty and the size is the fallback, for example 8
// for the text font.
void describe(const vesk_font *font, std::string &description, int &size, int fallback) {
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
  // A missing, empty or unparsable description changes only the size. When the description is
  // applied, a positive size that differs from the description's own size replaces it: "Sans 10"
  // with size 12 ends at 12.
  if (!(description && *description && font->create_from_native(wxString::FromUTF8(description))))
    font->set_point_size(size);
  else if (size > 0 && font->get_point_size() != size)
    font->set_point_size(size);
}

} // namespace

void vesk_startup_settings_host::get_text_font(std::string &description, int &point_size) {
  describe(vesk_main_text_font, description, point_size, 8);
}

void vesk_startup_settings_host::get_button_font(std::string &description, int &point_size) {
  describe(vesk_small_fixed_font, description, point_size, 6);
}

void vesk_startup_settings_host::apply_text_font(const char *description, int point_size) {
  apply(vesk_main_text_font, description, point_size);
}

void vesk_settings_host::get_text_font(std::string &description, int &point_size) {
  describe(vesk_main_text_font, description, point_size, 8);
}

void vesk_settings_host::get_button_font(std::string &description, int &point_size) {
  describe(vesk_small_fixed_font, description, point_size, 6);
}

void vesk_settings_host::apply_text_font(const char *description, int point_size) {
  apply(vesk_main_text_font, description, point_size);
}

void vesk_settings_host::apply_button_font(const char *description, int point_size) {
  // The small font draws the function keys' captions; the labels take the large one, 2 points up.
  apply(vesk_small_fixed_font, description, point_size);
  // Both fonts follow the same description; a button size of 6 gives a small font of 6 and a
  // medium font of 8.
  apply(vesk_medium_fixed_font, description, point_size + 2);
}

void vesk_settings_host::check_menu_item(int id, bool checked) { mw.menu_actions.menus.check(id, checked); }

void vesk_settings_host::relayout() { mw.relayout(); }

void vesk_settings_host::mark_settings_changed() { mw.settings_changed = 1; }

void vesk_settings_host::text_font_to_panels() { mw.fonts_to_panels(); }

void vesk_settings_host::fonts_to_panels() { mw.fonts_to_panels(); }

void vesk_settings_host::status_bar_changed(int on) { mw.panels.status_bar_changed(on); }

void vesk_settings_host::sky_bar_changed(int on) { mw.panels.sky_bar_changed(on); }

void vesk_settings_host::vital_bars_changed(int hpbar, int exp, int enemy_hpbar) {
  mw.panels.vital_bars_changed(hpbar, exp, enemy_hpbar);
}

void vesk_settings_host::main_scrollbar_changed(int on) { mw.panels.main_scrollbar_changed(on); }

void vesk_settings_host::scrollback_lines_changed(int lines) {
  // The line limit goes straight to the main display's interpreter, without going through the
  // panel set.
  mw.panels.main_display->interpreter.set_line_limit(lines);
}

void vesk_settings_host::group_display_changed(int mode) { mw.panels.group_display_changed(mode); }

// The layout number is not used here.
void vesk_settings_host::layout_changed(int) {
  // The embedded layout moves the docked map into the text area and back.
  mw.panels.place_automap();
  mw.relayout();
}

void vesk_settings_host::button_theme_changed(int theme) {
  // The theme switches before the panels redraw their buttons, so they draw in the new theme's
  // colours.
  switch_button_theme(theme);
  mw.panels.button_theme_changed();
}

void vesk_settings_host::background_theme_changed(int theme, int pattern) {
  switch_background_theme(theme);
  // The background is rebuilt at the window's saved size with the new pattern before relayout
  // places the panels over it.
  mw.background.build_background(mw.saved_width, mw.saved_height, pattern, nullptr, 1);
  mw.relayout();
}

void vesk_settings_host::automap_changed() {
  // Placing comes before showing, so the map becomes visible only once it is in its new parent.
  mw.panels.place_automap();
  mw.panels.show_automap();
  mw.relayout();
}

bool vesk_settings_host::start_audio() { return ::start_audio() != 0; }

// Also reached when switching sound on failed: nothing runs then, and nothing needs stopping.
void vesk_settings_host::stop_audio() {
  if (vesk_audio_enabled())
    ::stop_audio();
}

void vesk_settings_host::configuration_selected() {
  // The panels take the new character's settings before relayout sizes them.
  mw.panels.configuration_selected();
  mw.relayout();
}

void vesk_settings_host::session_log_changed(int on) { mw.session_recorder.setting_changed(on != 0); }
