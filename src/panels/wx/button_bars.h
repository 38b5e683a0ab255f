// The three button bars of the main window: function keys, hints and directions, each a window
// group over its engine model.
#pragma once

#include "ui/wx/embedded_window.h"
#include "panels/button_bars.h"
#include "panels/wx/image_button.h"

class vesk_fkey_manager : public vesk_window_group {
public:
  explicit vesk_fkey_manager(wxWindow *parent);
  // A "bf"n tag.
  void setup_button(int n, const char *payload);
  // Log-in defines all eight, the end of a connection undefines them (see enable_all); the
  // buttons stay pressable, their press sends only while playing.
  void set_enabled(bool on);

  void set_visible(int flag) override;
  void set_geometry(int x, int y, int width, int height) override;
  void theme_changed() override;

  vesk_fkey_model model;
  vesk_fkey_button *buttons[VESK_FKEY_COUNT];
};

class vesk_hint_buttons : public vesk_window_group {
public:
  explicit vesk_hint_buttons(wxWindow *parent);
  void setup_button(const char *tag_name, int n, const char *payload);
  void clear_all();
  void connection_ended();
  void flash();

  void set_visible(int flag) override;
  void set_geometry(int x, int y, int width, int height) override;
  void theme_changed() override;

  vesk_hint_model model;
  vesk_command_button *buttons[VESK_HINT_COUNT];

private:
  // Labels, commands and looks from the model, then placed again when shown.
  void sync();
};

class vesk_direction_buttons : public vesk_window_group {
public:
  explicit vesk_direction_buttons(wxWindow *parent);
  // A "dirs" payload: on (1), off (0) or neither (-1), and the exit mask when one came.
  void dirs(int enable, int has_mask, int mask);
  void connection_ended();

  void set_visible(int flag) override;
  void set_geometry(int x, int y, int width, int height) override;
  void theme_changed() override;

  vesk_direction_model model;
  vesk_command_button *buttons[VESK_DIRECTION_COUNT];

private:
  void sync();
};
