// Tests of the speech queue with a fake speaker: one line at a time in order, the bound on waiting
// lines, the stop key, switching off, and the one notice when there is no speech service.
#include "sound/speech_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log_fixture.h"

namespace {

// Records what the queue asks of it; the test says when a text ends.
class fake_speaker : public vesk_speaker {
public:
  bool open() override {
    events.push_back("open");
    return open_works;
  }
  void close() override { events.push_back("close"); }
  long say(const char *text) override {
    events.push_back(std::string("say ") + text);
    return say_works ? ++number : 0;
  }
  void cancel() override { events.push_back("cancel"); }
  long last_finished() override { return finished; }

  // The text said last ends (as the service's end notice would report it).
  void end_current() { finished = number; }
  std::vector<std::string> take() {
    std::vector<std::string> out;
    out.swap(events);
    return out;
  }

  bool open_works = true;
  bool say_works = true;
  long number = 0;
  long finished = 0;
  std::vector<std::string> events;
};

using list = std::vector<std::string>;

TEST(SpeechQueue, OneLineAtATimeInOrder) {
  fake_speaker speaker;
  vesk_speech_queue queue(speaker);
  queue.add_line("before");
  EXPECT_EQ(speaker.take(), list{}) << "nothing is said, nor connected, while off";
  queue.set_enabled(true);
  EXPECT_TRUE(queue.live());
  queue.add_line("one");
  queue.add_line("two");
  queue.add_line("three");
  EXPECT_EQ(speaker.take(), (list{"open", "say one"}));
  queue.step();
  queue.step();
  EXPECT_EQ(speaker.take(), list{}) << "the next line waits for the end of the last";
  speaker.end_current();
  queue.step();
  EXPECT_EQ(speaker.take(), list{"say two"});
  speaker.end_current();
  queue.step();
  speaker.end_current();
  queue.step();
  queue.step();
  EXPECT_EQ(speaker.take(), list{"say three"});
  EXPECT_FALSE(queue.speaking());
  queue.add_line("four");
  EXPECT_EQ(speaker.take(), list{"say four"}) << "a line to an idle speaker goes at once";
  queue.add_line("");
  speaker.end_current();
  queue.step();
  EXPECT_EQ(speaker.take(), list{}) << "an empty line says nothing";
}

TEST(SpeechQueue, AFloodDropsToTheNewestAndSaysHowManyWereSkipped) {
  fake_speaker speaker;
  vesk_speech_queue queue(speaker);
  queue.set_enabled(true);
  queue.add_line("line 0");
  for (int i = 1; i <= vesk_speech_queue::max_waiting; i++)
    queue.add_line(("line " + std::to_string(i)).c_str());
  EXPECT_EQ(queue.waiting(), vesk_speech_queue::max_waiting) << "twenty may wait";
  EXPECT_EQ(queue.skipped_lines(), 0);
  queue.add_line("line 21");
  EXPECT_EQ(queue.waiting(), 1);
  EXPECT_EQ(queue.skipped_lines(), 20);
  // A second overflow before anything was said adds to the count.
  for (int i = 22; i <= 41; i++)
    queue.add_line(("line " + std::to_string(i)).c_str());
  EXPECT_EQ(queue.waiting(), 1);
  EXPECT_EQ(queue.skipped_lines(), 40);
  speaker.take();
  speaker.end_current();
  queue.step();
  speaker.end_current();
  queue.step();
  speaker.end_current();
  queue.step();
  // Every line is said or counted: line 0, 40 skipped, line 41.
  EXPECT_EQ(speaker.take(), (list{"say skipped 40 lines", "say line 41"}));
}

TEST(SpeechQueue, TheStopKeySilencesAtOnceAndForgetsWhatWaits) {
  fake_speaker speaker;
  vesk_speech_queue queue(speaker);
  queue.set_enabled(true);
  for (int i = 0; i < 30; i++)
    queue.add_line(("line " + std::to_string(i)).c_str());
  speaker.take();
  queue.silence();
  EXPECT_EQ(speaker.take(), list{"cancel"});
  EXPECT_EQ(queue.waiting(), 0);
  EXPECT_EQ(queue.skipped_lines(), 0);
  queue.step();
  EXPECT_EQ(speaker.take(), list{}) << "neither the waiting lines nor the skipped count are said";
  queue.add_line("after");
  EXPECT_EQ(speaker.take(), list{"say after"}) << "the next line goes at once";
  // The cancel notice of the silenced line arrives late: it does not end the new line.
  speaker.finished = speaker.number - 1;
  queue.add_line("waits");
  queue.step();
  EXPECT_EQ(speaker.take(), list{});
  speaker.end_current();
  queue.step();
  EXPECT_EQ(speaker.take(), list{"say waits"});
  speaker.end_current();
  queue.step();
  queue.silence();
  EXPECT_EQ(speaker.take(), list{}) << "nothing to cancel while nothing is said";
}

TEST(SpeechQueue, SwitchingOffSilencesAndDisconnects) {
  fake_speaker speaker;
  {
    vesk_speech_queue queue(speaker);
    queue.set_enabled(true);
    queue.add_line("one");
    queue.add_line("two");
    queue.set_enabled(true);
    EXPECT_EQ(speaker.take(), (list{"open", "say one"})) << "switching on twice connects once";
    queue.set_enabled(false);
    EXPECT_FALSE(queue.live());
    EXPECT_EQ(speaker.take(), (list{"cancel", "close"}));
    queue.add_line("three");
    queue.step();
    EXPECT_EQ(speaker.take(), list{});
    queue.set_enabled(true);
    speaker.end_current();
    queue.step();
    EXPECT_EQ(speaker.take(), list{"open"}) << "what waited before the switch is forgotten";
  }
  EXPECT_EQ(speaker.take(), (list{"close"})) << "the connection closes with the queue";
}

TEST(SpeechQueue, WithoutAServiceItSaysSoOnceAndGoesOnSilently) {
  scoped_debug_log log;
  fake_speaker speaker;
  speaker.open_works = false;
  vesk_speech_queue queue(speaker);
  std::string notice;
  EXPECT_FALSE(queue.take_notice(notice));
  queue.set_enabled(true);
  EXPECT_TRUE(queue.enabled());
  EXPECT_FALSE(queue.live());
  queue.add_line("lost");
  queue.step();
  EXPECT_EQ(speaker.take(), list{"open"});
  ASSERT_TRUE(queue.take_notice(notice));
  EXPECT_EQ(notice, vesk_speech_queue::no_service_text);
  EXPECT_FALSE(queue.take_notice(notice)) << "told once";
  // Switching on again tries again, and says nothing more when it fails again.
  queue.set_enabled(false);
  queue.set_enabled(true);
  EXPECT_EQ(speaker.take(), list{"open"});
  EXPECT_FALSE(queue.take_notice(notice));
  // A service that goes away while lines are said: silent from then on, without a second notice.
  speaker.open_works = true;
  queue.set_enabled(false);
  queue.set_enabled(true);
  speaker.say_works = false;
  queue.add_line("one");
  queue.add_line("two");
  EXPECT_EQ(speaker.take(), (list{"open", "say one", "close"}));
  EXPECT_FALSE(queue.live());
  EXPECT_FALSE(queue.take_notice(notice));
  EXPECT_TRUE(log.contains("vesk_speech_queue - no speech service, incoming text is not spoken.\n"));
}

TEST(SpeechQueue, AServiceThatGoesAwayIsToldOnce) {
  fake_speaker speaker;
  vesk_speech_queue queue(speaker);
  queue.set_enabled(true);
  speaker.say_works = false;
  queue.add_line("one");
  std::string notice;
  EXPECT_TRUE(queue.take_notice(notice));
  EXPECT_EQ(speaker.take(), (list{"open", "say one", "close"}));
}

} // namespace
