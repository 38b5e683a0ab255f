// vesk_menu_actions: the main window's menu bar and what its items do, the confirmation dialogs
// that guard quitting and disconnecting, the font dialogs and the Save Logfile dialog.
#pragma once

#include "app/exit_dialogs.h"
#include "app/wx/menu_bar.h"

#include <vector>

class vesk_mw;
class vesk_confirm_dialog;

class vesk_menu_actions {
public:
  explicit vesk_menu_actions(vesk_mw &owner) : mw(owner) {}

  // The menu bar from the menu table, a handler for each item, and the dialogs.
  void build();
  void run(const vesk_menu_item &item);
  void run_exit_step(const vesk_exit_step &step);
  void show_dialog(int dialog);
  // The dialogs that log off or disconnect make no sense offline.
  void hide_connection_dialogs();
  void verify_program_exit();
  void save_and_quit();
  void save_logfile();
  // Saves the main display's scrollback to path, as plain text when plain_text is set, else as
  // HTML, and says in the main display whether it worked. True on success.
  bool save_log_to(const char *path, bool plain_text);
  void change_font(bool button_font);
  // The popup manager's menu as it now stands replaces the "&Popups" menu's items.
  void fill_popups_menu(const std::vector<vesk_popup_menu_item> &items);

  vesk_menu_bar menus;
  vesk_confirm_dialog *dialogs[vesk_dialog_count] = {};

private:
  vesk_mw &mw;
};
