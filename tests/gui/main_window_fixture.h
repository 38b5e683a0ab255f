// Test helpers for GUI tests of the whole main window: letting the toolkit run, reading files and
// the display, and a start-up that is offline with a recording "firefox" first on PATH.
#pragma once

#include "app/wx/app.h"
#include "config/settings.h"
#include "drawing/themes.h"
#include "drawing/wx/wx_font.h"
#include "support/config_directory.h"
#include "text/wx/ansi_display.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/app.h>

inline void settle(int ms) {
  for (int i = 0; i < ms / 10; i++) {
    wxTheApp->Yield(true);
    wxMilliSleep(10);
  }
}

inline std::string slurp(const std::string &path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline bool display_shows(vesk_ansi_display *display, const std::string &needle) {
  vesk_fixed_text line;
  for (int i = 0; i <= display->text.get_last_line(); i++)
    if (display->text.line_text(i, line) && std::string(line.c_str()).find(needle) != std::string::npos)
      return true;
  return false;
}

// A fresh HOME in a temporary folder (returned) with a "firefox" that appends its arguments to
// *record, nothing listening at the game server's address, and the program's start-up done.
inline std::string start_offline_with_recording_browser(std::string *record) {
  char pattern[] = "/tmp/quorveth-mw-XXXXXX";
  std::string dir = mkdtemp(pattern);
  *record = dir + "/firefox-args.txt";
  std::string browser = dir + "/firefox";
  {
    std::ofstream out(browser);
    out << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << *record << "'\n";
  }
  chmod(browser.c_str(), 0755);
  setenv("PATH", (dir + ":" + std::getenv("PATH")).c_str(), 1);
  setenv("HOME", dir.c_str(), 1);
  // Nothing listens on port 1: the window comes up offline.
  setenv("QUORVETH_SERVER", "127.0.0.1:1", 1);
  EXPECT_TRUE(vesk_client_set_up_config_directory("Quorveth"));
  init_ssl();
  init_themes();
  vesk_create_program_fonts();
  load_system_config();
  return dir;
}
