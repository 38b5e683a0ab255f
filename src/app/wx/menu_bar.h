// The main window's menu bar, built from the engine's menu table. Check marks and enabled states
// are set by id; a menu (the popup manager's) can be refilled from a list of items.
#pragma once

#include "ui/menu_table.h"
#include "panels/popup_model.h"

#include <vector>
#include <wx/menu.h>

class vesk_menu_bar {
public:
  // Builds the bar; every item of the table is bound to handler on the window.
  wxMenuBar *build();
  void check(int id, bool checked);
  void enable(int id, bool enabled);
  bool is_checked(int id) const;
  // The top-level menu with this label, or null.
  wxMenu *find_menu(const char *label) const;
  // Replaces every item of the menu with the given ones (the popup manager's menu).
  static void refill(wxMenu *menu, const std::vector<vesk_popup_menu_item> &items);

  wxMenuBar *bar = nullptr;

private:
  struct top_menu {
    const char *label;
    wxMenu *menu;
  };
  std::vector<top_menu> menus;
};
