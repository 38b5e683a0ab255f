// The main window's menu bar as real toolkit menus: marks that match the settings and follow
// them, items run through menu events (font size limits, map items, colours, offline quit and
// disconnect, clear, a web page), the hidden dialogs, and the Popups menu refilled from a list.
#include "app/wx/confirm_dialog.h"
#include "app/wx/main_window.h"
#include "main_window_fixture.h"

namespace {

void choose(vesk_mw *window, int id) {
  wxCommandEvent event(wxEVT_MENU, id);
  event.SetEventObject(window);
  window->GetEventHandler()->ProcessEvent(event);
}

TEST(MenuBar, MarksItemsAndDialogs) {
  std::string record;
  std::string dir = start_offline_with_recording_browser(&record);

  vesk_mw *window = new vesk_mw("Quorveth", wxPoint(0, 0), wxSize(984, 728));
  window->Show();
  settle(300);
  ASSERT_NE(window->GetMenuBar(), nullptr);
  EXPECT_EQ(window->GetMenuBar()->GetMenuCount(), 7u);

  // Every check item shows its setting from the start.
  for (int i = 0; i < vesk_menu_item_count; i++) {
    const vesk_menu_item &m = vesk_menu_items[i];
    if (m.kind == vesk_menu_check && m.get) {
      EXPECT_EQ(window->menu_actions.menus.is_checked(m.id), m.get() != 0) << m.label;
    }
    if (m.kind == vesk_menu_radio && m.get && m.get() == m.value) {
      EXPECT_TRUE(window->menu_actions.menus.is_checked(m.id)) << m.label;
    }
  }

  // A check item flips its setting; a setter moves the mark.
  int pushthrough = vesk_config::get_cmd_pushthrough();
  choose(window, 26);
  EXPECT_EQ(vesk_config::get_cmd_pushthrough(), !pushthrough);
  EXPECT_EQ(window->menu_actions.menus.is_checked(26), !pushthrough);
  vesk_config::set_url_hotlinking(0);
  EXPECT_FALSE(window->menu_actions.menus.is_checked(32));
  vesk_config::set_url_hotlinking(1);
  EXPECT_TRUE(window->menu_actions.menus.is_checked(32));
  choose(window, 46); // Button Colors / Brown
  EXPECT_EQ(vesk_config::get_current_theme(), 40);
  EXPECT_TRUE(window->menu_actions.menus.is_checked(46));

  // The map-size items follow the automap.
  wxMenuBar *bar = window->GetMenuBar();
  if (!vesk_config::get_automap_display())
    choose(window, 69);
  EXPECT_TRUE(bar->IsEnabled(71));
  choose(window, 69);
  EXPECT_FALSE(vesk_config::get_automap_display());
  EXPECT_FALSE(window->menu_actions.menus.is_checked(69));
  for (int id = 71; id <= 75; id++)
    EXPECT_FALSE(bar->IsEnabled(id)) << id;
  choose(window, 69);
  EXPECT_TRUE(bar->IsEnabled(75));
  choose(window, 71);
  EXPECT_EQ(vesk_config::get_automap_size(), 15);
  choose(window, 75);
  EXPECT_EQ(vesk_config::get_automap_size(), 13);

  // Smaller Font stops at 3.
  vesk_config::set_font_size(4);
  choose(window, 66);
  EXPECT_EQ(vesk_config::get_font_size(), 3);
  choose(window, 66);
  EXPECT_EQ(vesk_config::get_font_size(), 3);
  choose(window, 65);
  EXPECT_EQ(vesk_config::get_font_size(), 4);

  // Texts of the items that answer in the display.
  choose(window, 62);
  EXPECT_EQ(vesk_config::get_font_colors_setting(), 2);
  EXPECT_TRUE(window->menu_actions.menus.is_checked(62));
  EXPECT_TRUE(display_shows(window->panels.main_display, "Future text will now use ZMud-style ansi colors."));
  choose(window, 2);
  EXPECT_TRUE(display_shows(window->panels.main_display, "You are not connected to the server."));
  choose(window, 6);
  EXPECT_TRUE(display_shows(window->panels.main_display, "Scrollback cleared."));
  EXPECT_FALSE(display_shows(window->panels.main_display, "You are not connected to the server."));

  // A web page from the Online Info menu.
  choose(window, 80);
  for (int i = 0; i < 100 && !display_shows(window->panels.main_display, "Opening the Quorveth Player Forums"); i++)
    settle(50);
  EXPECT_EQ(slurp(record), "http://www.quorveth.net/forum\n");
  EXPECT_TRUE(display_shows(window->panels.main_display, "Opening the Quorveth Player Forums in your browser..."));

  // The dialogs wait hidden; offline, File / Quit leaves without asking.
  for (vesk_confirm_dialog *d : window->menu_actions.dialogs) {
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->IsShown());
  }
  EXPECT_EQ(window->menu_actions.dialogs[vesk_pgm_exit]->GetTitle(), "Logoff Warning");
  choose(window, 5);
  EXPECT_EQ(window->exit_countdown, 10);
  for (vesk_confirm_dialog *d : window->menu_actions.dialogs)
    EXPECT_FALSE(d->IsShown());
  window->exit_countdown = 0;

  // The popup manager's list replaces the Popups menu.
  std::vector<vesk_popup_menu_item> items(3);
  items[0].id = 94;
  items[0].label.set("who");
  items[0].kind = vesk_menu_check;
  items[0].checked = true;
  items[1].kind = vesk_menu_separator;
  items[2].id = 111;
  items[2].label.set("&Reset Window Positions");
  window->menu_actions.fill_popups_menu(items);
  wxMenu *popups = window->menu_actions.menus.find_menu(vesk_popups_menu_label);
  ASSERT_NE(popups, nullptr);
  EXPECT_EQ(popups->GetMenuItemCount(), 3u);
  EXPECT_EQ(popups->FindItem(110), nullptr);
  EXPECT_TRUE(popups->IsChecked(94));
  EXPECT_EQ(popups->GetLabel(111), "&Reset Window Positions");

  window->Destroy();
  settle(100);
  std::string rm = "rm -rf " + dir;
  EXPECT_EQ(system(rm.c_str()), 0);
}

} // namespace
