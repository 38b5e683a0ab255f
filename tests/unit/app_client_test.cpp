// Tests of the client without its windows: a line typed, a tag that is not a panel's, the end of a
// connection and the tick's messages and exit, with a stand-in for the windows that records what
// it was asked to do.
#include "app/client.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "current_config_fixture.h"
#include "drawing/glyph_font.h"
#include "text/ansi_interpreter.h"
#include "text/text_buffer.h"
#include "text_snapshot.h"

namespace {

// Records each windows request as a string in `calls`, answers secret_mode from `secret`, and
// serves as its own stream listener with empty handlers. tick_work is made public so tests can
// drive ticks by hand.
class recording_client : public vesk_client, public vesk_stream_listener {
public:
  using vesk_client::tick_work;

  std::vector<std::string> calls;
  bool secret = false;

private:
  void refresh_main() override {}
  void relayout() override { calls.push_back("relayout"); }
  vesk_stream_listener &stream_listener() override { return *this; }
  void windows_connecting() override { calls.push_back("connecting"); }
  void windows_connected() override { calls.push_back("connected"); }
  void windows_logged_in(const char *name) override { calls.push_back(std::string("logged in ") + name); }
  void windows_connection_ended() override { calls.push_back("ended"); }
  bool tag_to_panels(int, const char *name, int, const char *data, int) override {
    calls.push_back(std::string("panel tag ") + name + " " + data);
    return true;
  }
  void color_flash(const char *) override {}
  void ping_sample(int) override {}
  bool secret_mode() override { return secret; }
  void keep_window_state() override {}
  void shutdown_now() override { calls.push_back("shutdown"); }
  void list_history() override { calls.push_back("history"); }
  void clear_channels() override { calls.push_back("clear channels"); }
  void certificate_command(const char *) override { calls.push_back("certificate"); }

  void on_chunk_begin() override {}
  void on_text(const char *, int) override {}
  void on_tagged_item(const char *, const char *, int) override {}
  void on_bell() override {}
  void on_echo(bool) override {}
  void on_chunk_end() override {}
};

class Client : public with_fresh_config {
protected:
  // The main display is attached first, so client messages land in `buffer`.
  Client() : font(8, 10), ansi(buffer) {
    buffer.set_font(&font);
    buffer.on_size(4000, 400);
    client.show_main_display(ansi, buffer);
    // No tick starts a real connection here.
    client.connection.first_connect_done = true;
    // Unlike the Screens fixture, this marker is kept in text(), so the first line reads "|".
    ansi.output_text("|");
  }

  std::string text() {
    // Flushing first makes a last line without a line feed (such as echo output) appear in the
    // snapshot.
    ansi.flush_partial_line();
    std::string all;
    for (const line_snapshot &s : snapshot(buffer))
      all += s.text + (s.ended ? "\n" : "");
    return all;
  }

  vesk_synthetic_font font;
  vesk_text_buffer buffer;
  vesk_ansi_interpreter ansi;
  recording_client client;
};

TEST_F(Client, OwnCommandsRunHereAndAreEchoedUnlessSecret) {
  struct row {
    const char *typed;
    bool secret;
    const char *call;    // what the windows were asked, or null
    bool echoed;         // ">typed<" in the main display
    const char *output;  // the display's last line afterwards, or null
  };
  const row rows[] = {
      {"//echo Hello there", false, nullptr, true, "Hello there"},
      {"//history", false, "history", true, nullptr},
      {"//cclear", false, "clear channels", true, nullptr},
      {"//certificate", false, "certificate", true, nullptr},
      // A password is never echoed.
      {"//echo sesame", true, nullptr, false, "sesame"},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.typed);
    client.calls.clear();
    client.secret = r.secret;
    // Requests and echo are reset for each row, so every row sees only its own calls.
    client.send_command(r.typed, 1);
    if (r.call)
      EXPECT_EQ(client.calls, std::vector<std::string>{r.call});
    else
      EXPECT_TRUE(client.calls.empty());
    const std::string shown = text();
    // The client echoes a typed command as ">typed<" unless secret mode is on; the echo output
    // still appears in secret mode.
    EXPECT_EQ(shown.find(std::string(">") + r.typed + "<") != std::string::npos, r.echoed) << shown;
    if (r.output)
      EXPECT_EQ(shown.substr(shown.rfind('\n') + 1), r.output) << shown;
  }
}

TEST_F(Client, EventsChangeTheStateAndOtherTagsGoToThePanels) {
  // Event tags change connection_state and go to no panel: "newcreate" (9 bytes) sets creating,
  // and "logoff" sets logging_off. Any other tag is passed to the panels, and a tag without data
  // is recorded with an empty data string.
  client.process_tagged_data("event", "newcreate", 9);
  EXPECT_EQ(client.connection_state, creating);
  client.process_tagged_data("event", "logoff", 6);
  EXPECT_EQ(client.connection_state, logging_off);
  client.process_tagged_data("hp", "10 20", 5);
  client.process_tagged_data("walkfail", nullptr, 0);
  EXPECT_EQ(client.calls, (std::vector<std::string>{"panel tag hp 10 20", "panel tag walkfail "}));
}

TEST_F(Client, DisconnectEndsThePlayAndSaysHowToComeBack) {
  client.connection_state = playing;
  // From playing, a disconnect sets the state to offline, tells the windows the connection ended
  // and then asks for a relayout, in that order.
  client.handle_disconnect("Connection lost.");
  EXPECT_EQ(client.connection_state, offline);
  EXPECT_EQ(client.calls, (std::vector<std::string>{"ended", "relayout"}));
  const std::string shown = text();
  EXPECT_NE(shown.find("\n\nConnection lost.\n\nTo log in again, type 'connect' or use the File / Connect menu "
                       "option.\n"),
            std::string::npos)
      << shown;
}

TEST_F(Client, TickShowsQueuedMessagesAndEndsTheProgramOnce) {
  // A queued message stays invisible until a tick writes it, and that tick returns true.
  client.queue_local_message("\nThe server answers again.\n");
  EXPECT_EQ(text().find("answers again"), std::string::npos);
  EXPECT_TRUE(client.tick_work());
  EXPECT_NE(text().find("The server answers again."), std::string::npos);

  // After the shutdown handler, the windows are asked to shut down on the ninth tick and only once
  // across 20 ticks.
  client.system_shutdown_handler();
  int shutdown_tick = 0;
  for (int tick = 1; tick <= 20; tick++) {
    client.tick_work();
    if (!client.calls.empty() && !shutdown_tick)
      shutdown_tick = tick;
  }
  EXPECT_EQ(shutdown_tick, 9);
  EXPECT_EQ(client.calls, std::vector<std::string>{"shutdown"});
}

} // namespace
