// The settings' host: what a setter changes beyond its value (menus, layout, fonts, themes,
// panels, sound) reaches the main window and its panel set through it.
#pragma once

#include "config/settings.h"

#include <string>

class vesk_mw;

class vesk_settings_host : public vesk_config_host {
public:
  explicit vesk_settings_host(vesk_mw &owner) : mw(owner) {}

  void get_text_font(std::string &description, int &point_size) override;
  void get_button_font(std::string &description, int &point_size) override;
  void apply_text_font(const char *description, int point_size) override;
  void apply_button_font(const char *description, int point_size) override;
  void check_menu_item(int id, bool checked) override;
  void relayout() override;
  void mark_settings_changed() override;
  void text_font_to_panels() override;
  void status_bar_changed(int on) override;
  void sky_bar_changed(int on) override;
  void vital_bars_changed(int hpbar, int exp, int enemy_hpbar) override;
  void main_scrollbar_changed(int on) override;
  void scrollback_lines_changed(int lines) override;
  void group_display_changed(int mode) override;
  void layout_changed(int layout) override;
  void button_theme_changed(int theme) override;
  void background_theme_changed(int theme, int pattern) override;
  void automap_changed() override;
  bool start_audio() override;
  void stop_audio() override;
  void configuration_selected() override;
  void fonts_to_panels() override;
  void session_log_changed(int on) override;

private:
  vesk_mw &mw;
};

// The settings' host while the system settings load at start-up, before the main window exists:
// a fresh configuration takes the program's real fonts and the loaded one's font is applied.
class vesk_startup_settings_host : public vesk_config_host {
public:
  void get_text_font(std::string &description, int &point_size) override;
  void get_button_font(std::string &description, int &point_size) override;
  void apply_text_font(const char *description, int point_size) override;
};
