// The real main window at its edges: the forced exit after the countdown ends the process even
// when a top-level window is left open, and the debug screens start from a clean display.
#include "app/wx/main_window.h"
#include "main_window_fixture.h"

#include <wx/frame.h>

namespace {

// Offline, in a HOME of its own; once per process (the death test's child starts anew).
void start_like_the_program() {
  static bool started = false;
  if (started)
    return;
  started = true;
  std::string record;
  start_offline_with_recording_browser(&record);
}

// The colour of the first piece of the last line that holds `needle`, or -1 without such a line.
long colour_of_line(vesk_ansi_display *display, const std::string &needle) {
  vesk_fixed_text line;
  for (int i = display->text.get_last_line(); i >= 0; i--) {
    if (!display->text.line_text(i, line) || std::string(line.c_str()).find(needle) == std::string::npos)
      continue;
    long colour = -1;
    display->text.for_each_piece(*display->text.get_line(i), [&](const char *, int, const vesk_textctrl_chunk &c) {
      if (colour < 0)
        colour = c.red << 16 | c.green << 8 | c.blue;
    });
    return colour;
  }
  return -1;
}

} // namespace

TEST(Shutdown, AWindowLeftOpenDoesNotOutliveTheCountdown) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  start_like_the_program();
  EXPECT_EXIT(
      {
        // Should the safety net fail, the alarm ends the child, which then did not exit with 0.
        alarm(20);
        vesk_mw *window = new vesk_mw("Quorveth", wxPoint(0, 0), wxSize(984, 728));
        window->Show();
        wxFrame *left_open = new wxFrame(nullptr, wxID_ANY, "left open");
        left_open->Show();
        window->system_shutdown_handler();
        wxTheApp->MainLoop();
        // The loop ended although a window is still open: not the way out this test is about.
        std::_Exit(3);
      },
      testing::ExitedWithCode(0), "");
}

TEST(MainWindowScreens, DebugScreensDropTheServerColourAndComeToTheEnd) {
  start_like_the_program();
  vesk_mw *window = new vesk_mw("Quorveth", wxPoint(0, 0), wxSize(984, 728));
  window->Show();
  settle(300);
  vesk_ansi_display *display = window->panels.main_display;
  display->reset_attributes();
  const vesk_color plain = display->text.get_foreground();
  const long plain_colour = plain.red << 16 | plain.green << 8 | plain.blue;

  const struct {
    const char *command, *line;
  } screens[] = {
      {"//debuglevel", "To change the debug level, you must give a number between 0 and 3."},
      {"//debugfilename", "You must give a filename to change the debug file."},
  };
  for (const auto &screen : screens) {
    // Server text that leaves bright red switched on, then the player scrolls back.
    std::string text;
    for (int i = 0; i < 200; i++)
      text += "line " + std::to_string(i) + "\r\n";
    text += "\x1b[1m\x1b[31mstill red";
    window->process_socket_data(text.data(), (int)text.size());
    display->text.lock_if_following();
    display->text.page_up();
    ASSERT_FALSE(display->text.is_following());

    window->send_command(screen.command, 0);
    EXPECT_TRUE(display->text.is_following()) << screen.command;
    EXPECT_EQ(colour_of_line(display, screen.line), plain_colour) << screen.command;
  }
  window->Destroy();
  settle(100);
}
