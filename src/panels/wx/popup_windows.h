// Popup windows made by the server: the top-level window with its display, the latching button
// that owns it, and the manager (the popup button bar) over the engine's popup model.
#pragma once

#include "ui/wx/embedded_window.h"
#include "panels/popup_model.h"
#include "panels/wx/image_button.h"

#include <functional>
#include <wx/frame.h>

class vesk_ansi_display;
class vesk_popup_button;
class vesk_popup_manager;

class vesk_popup_window : public wxFrame {
public:
  vesk_popup_window(wxWindow *parent, const wxString &title);
  ~vesk_popup_window() override;

  vesk_ansi_display *display = nullptr;
  vesk_popup_button *controller = nullptr;
  // Moves the window, and keeps the place for the moment it appears: a window manager places a
  // window that appears wherever it likes, so it is moved there again once it is on the screen.
  void move_to(int x, int y);

private:
  void on_close(wxCloseEvent &event);
  void on_size(wxSizeEvent &event);
  static int on_map(void *widget, void *event, void *self);
  int wanted_x = 0, wanted_y = 0;
};

class vesk_popup_button : public vesk_image_button {
public:
  vesk_popup_button(wxWindow *parent, vesk_popup_manager *manager);
  void press() override;
  // The window going away tells its button.
  void unlink_window(vesk_popup_window *window);

  vesk_popup_manager *manager;
  vesk_popup_entry *entry = nullptr;
  vesk_popup_window *window = nullptr;
};

class vesk_popup_manager : public vesk_window_group, public vesk_popup_host {
public:
  explicit vesk_popup_manager(wxWindow *parent);
  ~vesk_popup_manager() override;

  // A "window_create" payload.
  void create_window(const char *payload) { model.create_window(payload); }
  // The display of the popup of that name, for "divert" and "append"; null when there is none.
  vesk_ansi_display *find_display(const char *name);
  void toggle(vesk_popup_entry &entry) { model.toggle(entry); }
  void flash();
  void set_font(const vesk_glyph_font *font);

  void set_visible(int flag) override;
  void set_geometry(int x, int y, int width, int height) override;
  void theme_changed() override;

  // vesk_popup_host
  std::unique_ptr<vesk_popup_view> create_view(const vesk_popup_entry &entry) override;
  void send_command(const char *text, int echo) override;
  void screen_size(int &width, int &height) override;
  void focus_input() override;
  void menu_changed() override;
  void buttons_changed() override;

  vesk_popup_model model{*this};
  // Called when the "&Popups" menu must be rebuilt from model.menu_items().
  std::function<void()> on_menu_changed;
};
