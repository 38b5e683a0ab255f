// The popup manager without the toolkit: the "window_create" payload reader, the popups of this
// connection with their numbering, opening and closing, saved geometry, and the model of the
// "&Popups" menu that the menu bar shows.
#pragma once

#include "ui/menu_table.h"
#include "support/fixed_text.h"

#include <memory>
#include <vector>

enum {
  VESK_POPUP_LIMIT = 64,         // popups per connection; more are refused
  VESK_POPUP_MENU_LIMIT = 16,    // popups listed in the menu
  VESK_POPUP_MENU_FIRST_ID = 94, // the k-th popup created gets 94 + k
  VESK_POPUP_MENU_NOT_CONNECTED = vesk_popups_not_connected_id,
  VESK_POPUP_MENU_RESET = 111,
  VESK_POPUP_DEFAULT_POSITION = 48,
};

// One "window_create" payload.
struct vesk_window_create_request {
  vesk_fixed_text name;
  vesk_fixed_text title;
  int columns = 0;
  int rows = 0;
  char command[401];
  int noscroll = 0;
  int nowrap = 0;
  int menuonly = 0;
};

// Reads the five lines. 1 on success; 0 when one of the first four lines has no newline, with
// its message logged at debug level 2 or more.
int vesk_read_window_create(const char *payload, vesk_window_create_request &request);

// An item of the "&Popups" menu, top to bottom (the kinds are the menu table's).
struct vesk_popup_menu_item {
  int id = 0; // 0 for the separator
  vesk_fixed_text label; // a menu label: popup names come escaped (vesk_menu_label_from_server)
  vesk_menu_kind kind = vesk_menu_normal;
  bool checked = false;
  bool enabled = true;
};

// What the model asks of a popup's window and button (the toolkit side implements it).
class vesk_popup_view {
public:
  virtual ~vesk_popup_view();
  virtual bool is_shown() = 0;
  virtual void show(bool on) = 0;
  virtual void set_button_state(int state) = 0;
  virtual void get_geometry(int &x, int &y, int &width, int &height) = 0;
  virtual void move(int x, int y) = 0;
  virtual void resize(int width, int height) = 0;
  // A client area for columns x rows of text (each at least 1) plus half a line.
  virtual void fit_to_text(int columns, int rows) = 0;
};

struct vesk_popup_entry {
  vesk_fixed_text name;
  vesk_fixed_text title;
  char command[401];
  int columns = 0;
  int rows = 0;
  int noscroll = 0;
  int nowrap = 0;
  int menuonly = 0;
  int menu_id = 0; // 0 when it got no menu item
  std::unique_ptr<vesk_popup_view> view;
};

// What the popups need from the main window.
class vesk_popup_host {
public:
  virtual ~vesk_popup_host();
  // The window and button of a new popup (hidden, button not yet placed); null refuses it.
  virtual std::unique_ptr<vesk_popup_view> create_view(const vesk_popup_entry &entry) = 0;
  virtual void send_command(const char *text, int echo) = 0;
  virtual void screen_size(int &width, int &height) = 0;
  virtual void focus_input() = 0;
  // The menu's items or checks changed; menu_items() has the new list.
  virtual void menu_changed() = 0;
  // The bar's buttons changed (a popup with a button came or went).
  virtual void buttons_changed() = 0;
};

class vesk_popup_model {
public:
  explicit vesk_popup_model(vesk_popup_host &host);

  // A "window_create" payload: reads it and creates the popup. The popup, or null when the
  // payload is malformed, the name exists, or the limit is reached.
  vesk_popup_entry *create_window(const char *payload);
  vesk_popup_entry *create_window(const vesk_window_create_request &request);

  // By exact name, buttons first, then menu-only popups.
  vesk_popup_entry *lookup(const char *name);
  // Opens or closes the popup.
  void toggle(vesk_popup_entry &entry);
  // The n-th popup (1 based), buttons first then menu-only ones, each newest first; only while
  // playing (connection state 2). False when there is no such popup.
  bool toggle_number(int n, int connection_state);
  // A choice from the "&Popups" menu; false for ids that are not the popups'.
  bool menu_command(int id);

  void save_geometry();
  void reset_positions();
  // End of the connection and shutdown: geometry saved, every popup gone, menu reset.
  void destroy_all();

  // The "&Popups" menu as it stands.
  std::vector<vesk_popup_menu_item> menu_items() const;
  bool is_checked(const vesk_popup_entry &entry) const;

  // Newest first.
  std::vector<vesk_popup_entry *> buttons;
  std::vector<vesk_popup_entry *> menu_only;
  // Popups listed in the menu, oldest first (ids 94 up).
  int menu_count = 0;

private:
  vesk_popup_entry *find_menu_id(int id);
  void store_geometry(vesk_popup_entry &entry);

  vesk_popup_host &host;
  std::vector<std::unique_ptr<vesk_popup_entry>> entries; // creation order
  bool limit_logged = false;
};
