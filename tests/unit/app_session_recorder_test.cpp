// Tests of when the session log runs: the setting switched offline and in the game, the log-in
// that carries a running log on, the end of the connection that closes it, and a failure that
// turns the setting (and its menu mark) off with one line for the player.
#include "app/session_recorder.h"

#include "current_config_fixture.h"
#include "test_files.h"

#include "config/settings.h"
#include "support/config_directory.h"
#include "text/ansi_interpreter.h"
#include "text/text_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <vector>

namespace {

std::string home;
void remove_home() { std::system(("rm -rf '" + home + "'").c_str()); }

std::string config_dir() {
  static std::string dir = [] {
    char pattern[] = "/tmp/quorveth-recorder-home-XXXXXX";
    home = mkdtemp(pattern);
    std::atexit(remove_home);
    setenv("HOME", home.c_str(), 1);
    EXPECT_TRUE(vesk_client_set_up_config_directory("Quorveth"));
    return std::string(vesk_client_get_config_directory());
  }();
  return dir;
}

std::vector<std::string> logs() {
  std::vector<std::string> names;
  if (DIR *d = opendir((config_dir() + "/logs").c_str())) {
    while (dirent *e = readdir(d))
      if (e->d_name[0] != '.')
        names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The marks and log switches the settings ask of the window, which hands the switches on.
class recorder_host : public vesk_config_host {
public:
  explicit recorder_host(vesk_session_recorder &r) : recorder(r) {}
  void check_menu_item(int id, bool on) override {
    if (id == 120)
      mark = on;
  }
  void session_log_changed(int on) override { recorder.setting_changed(on != 0); }
  vesk_session_recorder &recorder;
  bool mark = false;
};

class SessionRecorder : public with_fresh_config {
protected:
  void SetUp() override {
    with_fresh_config::SetUp();
    ASSERT_EQ(std::system(("rm -rf '" + config_dir() + "/logs'").c_str()), 0);
    recorder.watch(display);
    vesk_config::set_host(&host);
  }
  void TearDown() override {
    recorder.exit();
    vesk_config::set_host(nullptr);
    with_fresh_config::TearDown();
  }
  void show(const char *text) { display.process_text_data(text, (int)std::strlen(text)); }
  std::string log_text(const std::string &name) { return read_file(config_dir() + "/logs/" + name); }

  vesk_text_buffer text;
  vesk_ansi_interpreter display{text};
  vesk_session_recorder recorder;
  recorder_host host{recorder};
};

TEST_F(SessionRecorder, CheckedOfflineTheLogGoesOnThroughTheLogInAndEndsWithTheConnection) {
  show("not logged: the item is off\r\n");
  EXPECT_EQ(logs(), std::vector<std::string>{});

  vesk_config::set_session_log(1); // the menu item, before the log-in
  EXPECT_TRUE(host.mark);
  std::vector<std::string> files = logs();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].rfind("offline-", 0), 0u) << files[0];
  show("By what name are you known? ");
  display.output_text("aldric");
  show("\r\nPassword: ");

  // A character whose own setting is off logs in: this session's log goes on, and the character
  // logs the next time too.
  config->session_log = 0;
  recorder.logged_in("Aldric");
  EXPECT_EQ(vesk_config::get_session_log(), 1);
  EXPECT_TRUE(host.mark);
  show("\r\nWelcome, Aldric.\r\n");
  recorder.connection_ended();
  EXPECT_FALSE(recorder.is_logging());
  EXPECT_EQ(vesk_config::get_session_log(), 1) << "the setting outlives the session";
  show("Disconnected: not logged.\r\n");

  EXPECT_EQ(logs(), files) << "one file for the session";
  std::string logged = log_text(files[0]);
  for (const char *line : {"] By what name are you known? aldric\n", "] Password: \n", "] Welcome, Aldric.\n"})
    EXPECT_NE(logged.find(line), std::string::npos) << line << " in:\n" << logged;
  EXPECT_EQ(logged.find("not logged"), std::string::npos) << logged;
}

TEST_F(SessionRecorder, TheSettingStartsTheLogAtTheLogInAndTheItemStopsIt) {
  config->session_log = 1; // saved at the last log-off: nothing is logged before the log-in
  show("greeting\r\n");
  EXPECT_EQ(logs(), std::vector<std::string>{});
  recorder.logged_in("Brenna");
  std::vector<std::string> files = logs();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].rfind("Brenna-", 0), 0u) << files[0];
  show("in the game\r\n");
  vesk_config::set_session_log(0);
  EXPECT_FALSE(host.mark);
  EXPECT_FALSE(recorder.is_logging());
  show("after the item\r\n");
  std::string logged = log_text(files[0]);
  EXPECT_NE(logged.find("] in the game\n"), std::string::npos) << logged;
  EXPECT_EQ(logged.find("greeting"), std::string::npos) << logged;
  EXPECT_EQ(logged.find("after the item"), std::string::npos) << logged;

  // Checked again in the game: a new file, named for the character.
  vesk_config::set_session_log(1);
  EXPECT_TRUE(recorder.is_logging());
  EXPECT_EQ(logs().size(), 2u);
  EXPECT_NE(std::string(recorder.current_path()).find("/logs/Brenna-"), std::string::npos) << recorder.current_path();
}

TEST_F(SessionRecorder, AFailureTurnsTheItemOffWithOneLineForThePlayer) {
  vesk_fixed_text message;
  // The logs folder cannot be made: a file stands in its place.
  write_file(config_dir() + "/logs", "in the way");
  vesk_config::set_session_log(1);
  EXPECT_FALSE(recorder.is_logging());
  ASSERT_TRUE(recorder.tick(1, message));
  EXPECT_EQ(std::string(message.c_str()).rfind("\nThe session log could not be started in '", 0), 0u) << message.c_str();
  EXPECT_EQ(vesk_config::get_session_log(), 0);
  EXPECT_FALSE(host.mark);
  EXPECT_FALSE(recorder.tick(2000000, message)) << "told once";
  ASSERT_EQ(std::remove((config_dir() + "/logs").c_str()), 0);

  // And a working log does not speak on the tick.
  vesk_config::set_session_log(1);
  EXPECT_TRUE(recorder.is_logging());
  show("fine\r\n");
  EXPECT_FALSE(recorder.tick(4000000, message));
  EXPECT_NE(log_text(logs()[0]).find("] fine\n"), std::string::npos);
}

} // namespace
