// The main window as a real window: its layout on the background, the logo and web address
// painted on it, and a click on the address starting the browser on the game's main page.
#include "app/wx/confirm_dialog.h"
#include "app/wx/main_window.h"
#include "main_window_fixture.h"
#include "panels/wx/automap_window.h"

TEST(MainWindow, LaysOutPaintsTheAddressAndOpensItsPage) {
  std::string record;
  std::string dir = start_offline_with_recording_browser(&record);

  vesk_mw *window = new vesk_mw("Quorveth", wxPoint(0, 0), wxSize(984, 728));
  window->Show();
  window->Update();
  settle(500);

  // The docked map (on by default) ends 2 pixels above the bottom of the left column, beside the
  // popup bar; the hint buttons' right column leaves the text 883 of 984 pixels less the map's
  // column, and the popup bar takes the bottom 46 pixels under the status bar, the input line
  // and the two rows of vital bars.
  wxSize client = window->GetClientSize();
  wxRect text = window->panels.main_display->GetRect();
  wxRect map = window->panels.automap->GetRect();
  EXPECT_EQ(map.x, 2);
  EXPECT_EQ(map.y + map.height, client.GetHeight() - 2);
  EXPECT_EQ(text.x, map.width + 4);
  EXPECT_EQ(text.y, 0);
  EXPECT_EQ(text.width, client.GetWidth() - 101 - map.width - 4);
  EXPECT_EQ(text.height, client.GetHeight() - 46 - vesk_config::get_input_height() - VESK_STATUS_BAR_HEIGHT -
                             2 * VESK_VITAL_ROW_HEIGHT);
  EXPECT_GE(window->background.width(), client.GetWidth());
  EXPECT_EQ(window->background.width() % 256, 0) << "the background grows in steps of 256";

  // The left-bottom layout puts the logo and the address in the top-left corner.
  window->Refresh(false);
  window->Update();
  settle(200);
  ASSERT_GT(window->web_link.width, 0);
  EXPECT_EQ(window->web_link.x, 0);
  EXPECT_EQ(window->web_link.y, 0);

  wxMouseEvent click(wxEVT_LEFT_DOWN);
  click.SetPosition(wxPoint(window->web_link.x + window->web_link.width / 2, window->web_link.y + 5));
  click.SetEventObject(window);
  window->GetEventHandler()->ProcessEvent(click);
  for (int i = 0; i < 100 && !display_shows(window->panels.main_display, "Opening the main Quorveth web page"); i++)
    settle(50);
  EXPECT_EQ(slurp(record), "http://www.quorveth.net/?qv\n");
  EXPECT_TRUE(display_shows(window->panels.main_display, "Opening the main Quorveth web page in your browser..."));
  // A click beside the address opens nothing.
  unlink(record.c_str());
  wxMouseEvent beside(wxEVT_LEFT_DOWN);
  beside.SetPosition(wxPoint(window->web_link.x + window->web_link.width + 50, window->web_link.y + 5));
  window->GetEventHandler()->ProcessEvent(beside);
  settle(300);
  EXPECT_EQ(access(record.c_str(), F_OK), -1);

  window->Destroy();
  settle(100);
  std::string rm = "rm -rf " + dir;
  EXPECT_EQ(system(rm.c_str()), 0);
}

// A fresh offline main window for each test, with a recording "firefox" first on PATH.
class OfflineMainWindow : public testing::Test {
protected:
  void SetUp() override {
    dir = start_offline_with_recording_browser(&record);
    window = new vesk_mw("Quorveth", wxPoint(0, 0), wxSize(984, 728));
    window->Show();
    settle(300);
  }
  void TearDown() override {
    window->Destroy();
    settle(100);
    EXPECT_EQ(system(("rm -rf " + dir).c_str()), 0);
  }
  std::string record, dir;
  vesk_mw *window = nullptr;
};

TEST_F(OfflineMainWindow, QuestionsThatLogOffGoWhenTheConnectionEnds) {
  for (int d = 0; d < vesk_dialog_count; d++)
    window->menu_actions.show_dialog(d);
  settle(100);
  window->handle_disconnect("Connection closed by server.");
  settle(100);
  // Only the question that merely ends the program stays.
  const struct {
    int dialog;
    bool shown;
  } rows[] = {{vesk_newbie_quit, true},        {vesk_save_quit, false}, {vesk_pgm_exit, false},
              {vesk_newbie_disconnect, false}, {vesk_disconnect, false}};
  for (const auto &r : rows)
    EXPECT_EQ(window->menu_actions.dialogs[r.dialog]->IsShown(), r.shown) << vesk_dialogs[r.dialog].title;
}

TEST_F(OfflineMainWindow, ALinkOpensAsAWebAddressOrTheWindowSaysWhyNot) {
  window->open_url("www.quorveth.net/forum");
  for (int i = 0; i < 100 && slurp(record).empty(); i++)
    settle(50);
  EXPECT_EQ(slurp(record), "http://www.quorveth.net/forum\n");

  // No browser program anywhere on PATH: the player reads where the link leads.
  std::string path = std::getenv("PATH");
  setenv("PATH", (dir + "/nowhere").c_str(), 1);
  window->open_url("www.quorveth.net/maps");
  for (int i = 0; i < 100 && !display_shows(window->panels.main_display, "Sorry, but I can't seem invoke"); i++)
    settle(50);
  setenv("PATH", path.c_str(), 1);
  EXPECT_TRUE(display_shows(window->panels.main_display, "Sorry, but I can't seem invoke the FireFox browser."));
  EXPECT_TRUE(display_shows(window->panels.main_display, "http://www.quorveth.net/maps"));
}

TEST_F(OfflineMainWindow, ASettingsSaveThatFailsIsToldOnceUntilOneWorks) {
  vesk_config::current_char_cfg = vesk_config::create_new_config("Aldric", vesk_config::current_char_cfg);
  // A file where the characters' folder should be: no character file can be written.
  std::string folder = std::string(vesk_client_get_config_directory()) + "/char_configs";
  EXPECT_EQ(system(("rm -rf '" + folder + "' && touch '" + folder + "'").c_str()), 0);
  const std::string told = "Your settings could not be saved in '" + std::string(vesk_client_get_config_directory());
  auto times_told = [&] {
    int n = 0;
    vesk_fixed_text line;
    for (int i = 0; i <= window->panels.main_display->text.get_last_line(); i++)
      if (window->panels.main_display->text.line_text(i, line) && std::string(line.c_str()).rfind(told, 0) == 0)
        n++;
    return n;
  };
  window->save_settings();
  window->save_settings();
  settle(200);
  EXPECT_EQ(times_told(), 1);
  // A save that works again, then one that fails, is told again.
  unlink(folder.c_str());
  window->save_settings();
  EXPECT_EQ(access((folder + "/Aldric.cfg").c_str(), F_OK), 0);
  EXPECT_EQ(system(("rm -rf '" + folder + "' && touch '" + folder + "'").c_str()), 0);
  window->save_settings();
  settle(200);
  EXPECT_EQ(times_told(), 2);
}
