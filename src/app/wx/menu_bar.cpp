// Turns the menu table into toolkit menus and keeps their marks.
#include "app/wx/menu_bar.h"

#include "drawing/wx/wx_text.h"

// Only the check, radio and normal kinds add an item under m.id. A separator adds a bar and
// returns before the enabled test, since it has no id to disable. Any other kind (the begin,
// submenu and end brackets) adds nothing. A disabled item is first appended and then greyed by its
// id.
static void append_item(wxMenu *menu, const vesk_menu_item &m, const wxString &label) {
  switch (m.kind) {
  case vesk_menu_separator:
    menu->AppendSeparator();
    return;
  case vesk_menu_check:
    menu->AppendCheckItem(m.id, label);
    break;
  case vesk_menu_radio:
    menu->AppendRadioItem(m.id, label);
    break;
  case vesk_menu_normal:
    menu->Append(m.id, label);
    break;
  default:
    return;
  }
  if (!m.enabled)
    menu->Enable(m.id, false);
}

// Reads the table as nested brackets and keeps the menus still open on a stack. Both begin and
// submenu open a new menu. On end, the innermost menu is closed: it goes to the bar if nothing
// encloses it, else into the enclosing menu as a submenu. Example: begin "File", item, submenu
// "Export", item, end, end gives "Export" inside "File" and "File" on the bar. An end with nothing
// open is skipped, and items outside every menu are dropped. Clearing menus first means find_menu
// only sees this build's top menus.
wxMenuBar *vesk_menu_bar::build() {
  bar = new wxMenuBar;
  menus.clear();
  struct open_menu {
    wxMenu *menu;
    const char *label;
  };
  std::vector<open_menu> stack;
  for (int i = 0; i < vesk_menu_item_count; i++) {
    const vesk_menu_item &m = vesk_menu_items[i];
    if (m.kind == vesk_menu_begin || m.kind == vesk_menu_submenu) {
      stack.push_back({new wxMenu, m.label});
      continue;
    }
    if (m.kind == vesk_menu_end) {
      if (stack.empty())
        continue;
      open_menu done = stack.back();
      stack.pop_back();
      if (stack.empty()) {
        bar->Append(done.menu, wxString::FromUTF8(done.label));
        menus.push_back({done.label, done.menu});
      } else {
        stack.back().menu->AppendSubMenu(done.menu, wxString::FromUTF8(done.label));
      }
      continue;
    }
    if (!stack.empty())
      append_item(stack.back().menu, m, wxString::FromUTF8(m.label));
  }
  return bar;
}

// The mark is set only on checkable items, but the range enabling below runs for id 69 whatever it
// found. Id 69 is the item the automap action marks. Nothing happens before build() has made the
// bar.
void vesk_menu_bar::check(int id, bool checked) {
  if (!bar)
    return;
  wxMenuItem *item = bar->FindItem(id);
  if (item && item->IsCheckable())
    item->Check(checked);
  // The map-size items work only while the automap is shown.
  if (id == 69)
    for (int i = vesk_first_map_size_id; i <= vesk_last_map_size_id; i++)
      enable(i, checked);
}

void vesk_menu_bar::enable(int id, bool enabled) {
  if (bar && bar->FindItem(id))
    bar->Enable(id, enabled);
}

// Returns false before build, for an unknown id, and for items that cannot carry a mark.
bool vesk_menu_bar::is_checked(int id) const {
  wxMenuItem *item = bar ? bar->FindItem(id) : nullptr;
  return item && item->IsCheckable() && item->IsChecked();
}

// Both labels are converted from UTF-8 on every comparison, so the match is on text, not on
// pointers. The first top menu with that label wins.
wxMenu *vesk_menu_bar::find_menu(const char *label) const {
  for (const top_menu &t : menus)
    if (wxString::FromUTF8(t.label) == wxString::FromUTF8(label))
      return t.menu;
  return nullptr;
}

void vesk_menu_bar::refill(wxMenu *menu, const std::vector<vesk_popup_menu_item> &items) {
  if (!menu)
    return;
  // Always takes position 0, because Destroy removes the item and the next one moves up. The loop
  // stops when the menu is empty.
  while (menu->GetMenuItemCount() > 0)
    menu->Destroy(menu->FindItemByPosition(0));
  for (const vesk_popup_menu_item &i : items) {
    // Popup names are the server's: read as UTF-8 alone, a name in another encoding would give
    // a blank item.
    append_item(menu, {i.kind, i.id, i.label.c_str(), vesk_menu_no_action, nullptr, nullptr, 0, i.enabled},
                vesk_text_from_server(i.label.c_str()));
    // A check item is appended unmarked, so its mark is set after the append.
    if (i.kind == vesk_menu_check)
      menu->Check(i.id, i.checked);
  }
}
