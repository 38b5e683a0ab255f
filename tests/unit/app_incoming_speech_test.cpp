// Tests of the client's speech of incoming text with a fake speaker: nothing is made or connected
// while speak_incoming is off, server text becomes spoken lines, a prompt waits a few ticks, the
// stop key, switching off, and the notice without a service.
#include "app/incoming_speech.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "current_config_fixture.h"

namespace {

using list = std::vector<std::string>;

// Every speaker the glue makes writes into the test's list; each text ends when told to.
struct speaker_log {
  list events;
  int made = 0;
  bool open_works = true;
  long number = 0;
  long finished = 0;
  list take() {
    list out;
    out.swap(events);
    return out;
  }
};

class logging_speaker : public vesk_speaker {
public:
  explicit logging_speaker(speaker_log &log) : log(log) {}
  bool open() override {
    log.events.push_back("open");
    return log.open_works;
  }
  void close() override { log.events.push_back("close"); }
  long say(const char *text) override {
    log.events.push_back(std::string("say ") + text);
    return ++log.number;
  }
  void cancel() override { log.events.push_back("cancel"); }
  long last_finished() override { return log.finished; }

private:
  speaker_log &log;
};

class IncomingSpeech : public with_fresh_config {
protected:
  vesk_incoming_speech::speaker_factory factory() {
    return [this] {
      log.made++;
      return std::unique_ptr<vesk_speaker>(new logging_speaker(log));
    };
  }
  void server(vesk_incoming_speech &speech, const std::string &text) {
    speech.server_text(text.data(), (int)text.size());
  }
  // A tick; the lines said so far end first.
  void tick(vesk_incoming_speech &speech) {
    log.finished = log.number;
    speech.tick([this](const char *text) { told.push_back(text); });
  }

  speaker_log log;
  list told;
};

TEST_F(IncomingSpeech, OffByDefaultAndNothingIsMadeOrConnected) {
  EXPECT_EQ(vesk_config::get_speak_incoming(), 0);
  vesk_incoming_speech speech(factory());
  for (int i = 0; i < 5; i++) {
    server(speech, "\x1b[1;33mYou say 'hi'\x1b[0m\r\n");
    tick(speech);
  }
  speech.stop();
  EXPECT_EQ(log.made, 0);
  EXPECT_EQ(log.take(), list{});
}

TEST_F(IncomingSpeech, ServerLinesAreSpokenInOrderWithoutColours) {
  vesk_incoming_speech speech(factory());
  server(speech, "said before the switch\n");
  vesk_config::set_speak_incoming(1);
  tick(speech);
  EXPECT_EQ(log.made, 1);
  EXPECT_EQ(log.take(), list{"open"});
  server(speech, "\x1b[1;36mThe Lantern Square\x1b[0m\r\n\x1b[0;32mExits: north");
  server(speech, " east\x1b[0m\r\n");
  tick(speech);
  tick(speech);
  EXPECT_EQ(log.take(), (list{"say The Lantern Square", "say Exits: north east"}));
  // A prompt without a newline is said once it waited partial_line_ticks ticks for more.
  server(speech, "By what name are you known? ");
  for (int i = 1; i < vesk_incoming_speech::partial_line_ticks; i++)
    tick(speech);
  EXPECT_EQ(log.take(), list{});
  tick(speech);
  EXPECT_EQ(log.take(), list{"say By what name are you known?"});
  EXPECT_EQ(told, list{});
}

TEST_F(IncomingSpeech, TheStopKeyAndSwitchingOff) {
  vesk_config::set_speak_incoming(1);
  vesk_incoming_speech speech(factory());
  tick(speech);
  server(speech, "one\ntwo\nthree\n");
  log.take();
  speech.stop();
  tick(speech);
  EXPECT_EQ(log.take(), list{"cancel"});
  server(speech, "four\n");
  vesk_config::reset_to_defaults(); // Use Default Preferences switches speech off too
  EXPECT_EQ(vesk_config::get_speak_incoming(), 0);
  tick(speech);
  EXPECT_EQ(log.take(), (list{"say four", "cancel", "close"}));
  server(speech, "five\n");
  tick(speech);
  EXPECT_EQ(log.take(), list{});
  vesk_config::set_speak_incoming(1);
  tick(speech);
  server(speech, "six\n");
  EXPECT_EQ(log.take(), (list{"open", "say six"}));
  EXPECT_EQ(log.made, 1) << "the speaker is made once";
}

TEST_F(IncomingSpeech, WithoutAServiceThePlayerIsToldOnce) {
  log.open_works = false;
  vesk_config::set_speak_incoming(1);
  vesk_incoming_speech speech(factory());
  tick(speech);
  server(speech, "unheard\n");
  tick(speech);
  vesk_config::set_speak_incoming(0);
  tick(speech);
  vesk_config::set_speak_incoming(1);
  tick(speech);
  EXPECT_EQ(log.take(), (list{"open", "open"}));
  EXPECT_EQ(told, list{vesk_speech_queue::no_service_text});
}

} // namespace
