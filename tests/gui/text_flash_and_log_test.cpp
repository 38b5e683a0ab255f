// The main window's text control with a colour flash on its tick, repainted only when the colour
// changes, and the main window's log save: the file written, and the display saying how it went.
#include "ui/animation.h"
#include "app/wx/main_window.h"
#include "main_window_fixture.h"
#include "text/wx/textctrl.h"

#include <string>

namespace {

std::string home;

class MainWindowText : public testing::Test {
protected:
  static void SetUpTestSuite() {
    std::string record;
    home = start_offline_with_recording_browser(&record);
    window = new vesk_mw("Quorveth", wxPoint(0, 0), wxSize(984, 728));
    window->Show();
    settle(300);
  }
  static void TearDownTestSuite() {
    window->Destroy();
    settle(100);
    EXPECT_EQ(std::system(("rm -rf '" + home + "'").c_str()), 0);
  }
  static vesk_mw *window;
};

vesk_mw *MainWindowText::window = nullptr;

} // namespace

TEST_F(MainWindowText, AColourFlashEventRunsOnTheTickAndEnds) {
  vesk_text_buffer &text = window->panels.main_display->text;
  const vesk_color base = text.get_base_background();
  struct row {
    int enabled;
    bool flashes;
  } rows[] = {{0, false}, {1, true}};
  for (const row &r : rows) {
    vesk_config::set_colorflash_enable(r.enabled);
    std::string event = "colorflash 000000 FF0000 10 000000 10";
    window->process_tagged_data("event", event.c_str(), (int)event.size());
    // The first step is shown on arrival (black), the 11th evaluation is full red.
    for (int tick = 0; tick < 10; tick++)
      run_animations(20);
    EXPECT_EQ(text.get_background(), r.flashes ? vesk_color(255, 0, 0) : base) << r.enabled;
    for (int tick = 0; tick < 11; tick++)
      run_animations(20);
    EXPECT_EQ(text.get_background(), vesk_color(0, 0, 0)) << r.enabled;
    run_animations(20);
    EXPECT_EQ(text.get_background(), base) << r.enabled;
    EXPECT_TRUE(window->panels.main_display->textctrl->color_flashes.empty());
  }
}

TEST_F(MainWindowText, AFlashRepaintsTheTextOnlyWhenItsColourChanges) {
  vesk_textctrl *control = window->panels.main_display->textctrl;
  // Sees every paint of the real window before the window's own handler does.
  struct paint_counter {
    int paints = 0;
    void on_paint(wxPaintEvent &event) {
      paints++;
      event.Skip();
    }
  } counter;
  int &paints = counter.paints;
  control->Bind(wxEVT_PAINT, &paint_counter::on_paint, &counter);
  vesk_config::set_colorflash_enable(1);
  // Fades that change the colour on every tick, long enough that the window's own tick cannot
  // use them up while the test waits for paints on a busy machine.
  std::string fades = "colorflash 000000";
  for (int i = 0; i < 8; i++)
    fades += " FFFFFF 255 000000 255";
  const struct row {
    std::string event;
    bool repaints;
  } rows[] = {
      // One colour for months: the ticks leave the picture as it is.
      {"colorflash 804020 804020 2000000000", false},
      {fades, true},
  };
  for (const row &r : rows) {
    window->process_tagged_data("event", r.event.c_str(), (int)r.event.size());
    settle(100);
    paints = 0;
    for (int tick = 0; tick < 20; tick++) {
      run_animations(20);
      settle(20);
    }
    if (r.repaints) {
      EXPECT_GE(paints, 5) << r.event;
    } else {
      EXPECT_EQ(paints, 0) << r.event;
    }
    control->color_flashes.clear();
    run_animations(20);
  }
  control->Unbind(wxEVT_PAINT, &paint_counter::on_paint, &counter);
  EXPECT_EQ(window->panels.main_display->text.get_background(), window->panels.main_display->text.get_base_background());
}

TEST_F(MainWindowText, SavingTheLogWritesTheFileAndSaysWhere) {
  std::string lines = "\x1b[1m\x1b[31mYou are hit!\x1b[0m\r\nThe troll & the <goblin> flee.\r\n";
  window->process_socket_data(lines.data(), (int)lines.size());
  std::string text_path = home + "/saved.html";
  EXPECT_TRUE(window->menu_actions.save_log_to(text_path.c_str(), true));
  std::string saved = slurp(text_path);
  EXPECT_NE(saved.find("You are hit!\nThe troll & the <goblin> flee.\n"), std::string::npos) << saved;
  EXPECT_TRUE(display_shows(window->panels.main_display, "Plain text log saved to file '" + text_path + "'."));

  std::string html_path = home + "/saved.txt";
  EXPECT_TRUE(window->menu_actions.save_log_to(html_path.c_str(), false));
  std::string html = slurp(html_path);
  EXPECT_NE(html.find("<span class=\"bred\">You are hit!</span>"), std::string::npos);
  EXPECT_NE(html.find("The troll &amp; the &lt;goblin&gt; flee."), std::string::npos);
  // The report of the first save is in the second log: it was on the screen by then.
  EXPECT_NE(html.find("Plain text log saved to file"), std::string::npos);
  EXPECT_TRUE(display_shows(window->panels.main_display, "HTML log saved to file '" + html_path + "'."));

  std::string bad = home + "/no/such/folder/log.txt";
  EXPECT_FALSE(window->menu_actions.save_log_to(bad.c_str(), true));
  EXPECT_TRUE(display_shows(window->panels.main_display, "Error - unable to open file '" + bad + "'."));
  EXPECT_TRUE(display_shows(window->panels.main_display, "Logfile was not saved!"));
  EXPECT_FALSE(window->menu_actions.save_log_to("/dev/full", false));
  EXPECT_TRUE(display_shows(window->panels.main_display, "Logfile was not saved completely!"));
}

TEST_F(MainWindowText, SavingTheLogBetweenTheHalvesOfATagKeepsTheTagWhole) {
  std::string first = "before the save\r\n;sqvsample;first half", rest = " second half;eqvsample;after the save\r\n";
  window->process_socket_data(first.data(), (int)first.size());
  std::string path = home + "/mid-tag.txt";
  EXPECT_TRUE(window->menu_actions.save_log_to(path.c_str(), true));
  window->process_socket_data(rest.data(), (int)rest.size());
  EXPECT_TRUE(display_shows(window->panels.main_display, "after the save"));
  EXPECT_FALSE(display_shows(window->panels.main_display, "second half"));
  EXPECT_FALSE(display_shows(window->panels.main_display, "eqvsample"));
}

TEST_F(MainWindowText, TagsAndEventsWithoutAHandlerAreLoggedOnceASecond) {
  std::string log_path = home + "/flood_log.txt";
  if (vesk_client_debug_logfile_is_open())
    vesk_client_debug_logfile_close();
  ASSERT_TRUE(vesk_client_set_debug_logfile_name(log_path.c_str()));
  int saved_level = vesk_debug_level;
  vesk_debug_level = 3;
  // What a server can send in a loop: a few bytes each, a warning line each before.
  for (int i = 0; i < 2000; i++) {
    window->process_tagged_data("nosuchtag", "", 0);
    window->process_tagged_data("event", "earthquake", 10);
  }
  vesk_debug_level = saved_level;
  vesk_client_debug_logfile_close();
  std::string log = slurp(log_path);
  auto count = [&](const std::string &needle) {
    int n = 0;
    for (size_t p = log.find(needle); p != std::string::npos; p = log.find(needle, p + 1))
      n++;
    return n;
  };
  EXPECT_EQ(count("no handler for tag 'nosuchtag'"), 1);
  EXPECT_EQ(count("got unhandled event 'earthquake'"), 1);
  EXPECT_LT(log.size(), 1000u);
}
