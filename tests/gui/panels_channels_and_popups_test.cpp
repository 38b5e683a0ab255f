// The channel window, the popups and the direction buttons inside the real main window, fed
// through its stream parser: diverted channel text is never lost, a popup is a titled top-level
// window that diverted text fills and that goes with the connection, "dirs" lights its buttons.
#include "app/wx/main_window.h"
#include "main_window_fixture.h"
#include "panels/wx/button_bars.h"
#include "panels/wx/channel_window.h"
#include "panels/wx/popup_windows.h"

#include <cstring>
#include <memory>
#include <wx/display.h>
#include <wx/menu.h>

namespace {

bool buffer_shows(vesk_text_buffer *text, const std::string &needle) {
  vesk_fixed_text line;
  for (int i = 0; text && i <= text->get_last_line(); i++)
    if (text->line_text(i, line) && std::string(line.c_str()).find(needle) != std::string::npos)
      return true;
  return false;
}

void feed(vesk_mw *window, const char *stream) { window->process_socket_data(stream, (int)std::strlen(stream)); }

bool gossip_shows(vesk_mw *window, const std::string &needle) {
  vesk_channel_window *c = window->panels.channel_window;
  vesk_channel *gossip = c->model.find("gossip");
  if (!gossip)
    return false;
  c->tab_pressed(nullptr); // nothing happens for an unknown tab
  c->model.select(gossip);
  return buffer_shows(c->current_text(), needle);
}

} // namespace

TEST(ChannelsAndPopups, InTheMainWindow) {
  std::string record;
  start_offline_with_recording_browser(&record);
  vesk_mw *window = new vesk_mw("Quorveth", wxPoint(0, 0), wxSize(984, 728));
  window->Show();
  settle(300);

  // Channel text goes to its channel and not to the main display while the window is on.
  vesk_config::set_channel_window_enable(1);
  vesk_config::set_channel_window_dupe(0);
  feed(window, ";schdiv;gossip;echdiv;Mirela: hello\r\n;tchudiv;");
  EXPECT_TRUE(gossip_shows(window, "Mirela: hello"));
  EXPECT_FALSE(display_shows(window->panels.main_display, "Mirela: hello"));
  // "//cclear" in the middle of a diversion: no channel is left to take the text, so the main
  // display does instead of nobody.
  feed(window, ";schdiv;gossip;echdiv;");
  window->send_command("//cclear", 0);
  EXPECT_EQ(window->panels.channel_window->model.find("gossip"), nullptr);
  feed(window, "Tobin: still here\r\n;tchudiv;");
  EXPECT_TRUE(display_shows(window->panels.main_display, "Tobin: still here"));
  // With the window off the channel keeps its text and the main display shows it too.
  vesk_config::set_channel_window_enable(0);
  feed(window, ";schdiv;gossip;echdiv;Oskar: both\r\n;tchudiv;");
  EXPECT_TRUE(gossip_shows(window, "Oskar: both"));
  EXPECT_TRUE(display_shows(window->panels.main_display, "Oskar: both"));

  // A popup is a hidden top-level window titled by the server until it is opened.
  feed(window, ";swindow_create;who\nPlayers Online\n40 8\nwho\n;ewindow_create;");
  vesk_ansi_display *who = window->panels.find_popup_display("who");
  ASSERT_NE(who, nullptr);
  wxWindow *frame = who->GetParent();
  ASSERT_TRUE(frame->IsTopLevel());
  EXPECT_EQ(frame->GetName(), "popup window Players Online");
  EXPECT_EQ(static_cast<wxFrame *>(frame)->GetTitle(), "Players Online");
  EXPECT_FALSE(frame->IsShown());
  vesk_popup_entry *entry = window->panels.popup_manager->model.lookup("who");
  window->panels.popup_manager->toggle(*entry);
  settle(200);
  EXPECT_TRUE(frame->IsShown());
  feed(window, ";sdivert;who;edivert;Mirela\r\nPell\r\n;tundivert;");
  EXPECT_TRUE(display_shows(who, "Pell"));
  EXPECT_FALSE(display_shows(window->panels.main_display, "Pell"));
  frame->Move(222, 111);
  settle(100);

  // The Popups menu shows names as text: no mnemonic, no accelerator from a tab, a name that is
  // not UTF-8 read one character per byte instead of a blank item, and a name with nothing to
  // show still some label (the toolkit takes no empty one).
  feed(window, ";swindow_create;R&D\tCtrl+Q\nLab\n20 5\nlab\n;ewindow_create;");
  feed(window, ";swindow_create;Caf\xe9\nCafe\n20 5\ncafe\n;ewindow_create;");
  feed(window, ";swindow_create;\t\nTab\n20 5\ntab\n;ewindow_create;");
  wxMenu *popups = window->menu_actions.menus.find_menu(vesk_popups_menu_label);
  ASSERT_NE(popups, nullptr);
  const struct {
    int id;
    wxString shown;
  } items[] = {{95, "R&DCtrl+Q"}, {96, wxString::FromUTF8("Caf\xc3\xa9")}, {97, " "}};
  for (const auto &i : items) {
    wxMenuItem *item = popups->FindItem(i.id);
    ASSERT_NE(item, nullptr) << i.id;
    EXPECT_EQ(item->GetItemLabelText(), i.shown) << i.id;
    std::unique_ptr<wxAcceleratorEntry> accel(item->GetAccel());
    EXPECT_EQ(accel.get(), nullptr) << i.id;
  }
  EXPECT_NE(window->panels.popup_manager->model.lookup("R&D\tCtrl+Q"), nullptr);

  // Whatever size a popup asks for, its window stays within the screen, opened or not.
  feed(window, ";swindow_create;huge\nHuge\n100000 100000\nhuge\n;ewindow_create;");
  vesk_ansi_display *huge = window->panels.find_popup_display("huge");
  ASSERT_NE(huge, nullptr);
  const wxRect area = wxDisplay(0u).GetClientArea();
  for (int open = 0; open < 2; open++) {
    const wxSize size = huge->GetParent()->GetSize();
    EXPECT_LE(size.GetWidth(), area.GetWidth()) << open;
    EXPECT_LE(size.GetHeight(), area.GetHeight()) << open;
    // It takes the room there is.
    EXPECT_GT(size.GetWidth(), area.GetWidth() / 2) << open;
    window->panels.popup_manager->toggle(*window->panels.popup_manager->model.lookup("huge"));
    settle(200);
  }

  // "dirs" on with only bit 256: the buttons are enabled and "Up" and "Out" are lit.
  feed(window, ";sdirs;on IA;edirs;");
  vesk_direction_buttons *dirs = window->panels.direction_buttons;
  for (int i = 0; i < VESK_DIRECTION_COUNT; i++) {
    EXPECT_EQ(dirs->buttons[i]->model.state, 0) << vesk_direction_table[i].label;
    const bool lit = !std::strcmp(vesk_direction_table[i].label, "Up") || !std::strcmp(vesk_direction_table[i].label, "Out");
    EXPECT_EQ(dirs->buttons[i]->model.highlight, lit ? 1 : 0) << vesk_direction_table[i].label;
  }

  // The end of the connection: popups saved and gone, directions off, "Connect" and "Quit".
  window->handle_disconnect("Connection closed by server.");
  settle(100);
  EXPECT_EQ(window->panels.find_popup_display("who"), nullptr);
  vesk_popup_geometry saved = vesk_config::get_popup_geometry("who");
  EXPECT_EQ(saved.x, 222);
  EXPECT_EQ(saved.y, 111);
  EXPECT_GT(saved.width, 0);
  EXPECT_EQ(dirs->buttons[0]->model.state, 2);
  EXPECT_STREQ(window->panels.hint_buttons->buttons[0]->model.label, "Connect");
  EXPECT_STREQ(window->panels.hint_buttons->buttons[11]->model.command, "quit");
  std::vector<vesk_popup_menu_item> menu = window->panels.popup_manager->model.menu_items();
  ASSERT_EQ(menu.size(), 1u);
  EXPECT_STREQ(menu[0].label.c_str(), "Not Connected");

  window->Destroy();
  settle(100);
}
