// When a silent server is worth a word to the player: a minute after the oldest unanswered ping,
// once, and again only after an answer ended the silence.
#include "net/ping_watch.h"

#include <gtest/gtest.h>

namespace {

const int64_t s = 1000000;

TEST(PingWatch, TellsOnceAMinuteAfterTheOldestUnansweredPing) {
  vesk_ping_watch w;
  // Pings every 15 s, the first at 100 s, none answered.
  for (int64_t t = 100; t < 160; t += 15) {
    EXPECT_FALSE(w.silence_to_report(t * s)) << t;
    w.sent(t * s);
  }
  EXPECT_FALSE(w.silence_to_report(160 * s - 1));
  EXPECT_TRUE(w.silence_to_report(160 * s));
  w.sent(160 * s);
  EXPECT_FALSE(w.silence_to_report(175 * s)) << "said once";
  EXPECT_FALSE(w.silence_to_report(400 * s));
  // The answer ends the silence and says so; a new silence counts from its own first ping.
  EXPECT_TRUE(w.answered());
  EXPECT_FALSE(w.answered());
  w.sent(410 * s);
  EXPECT_FALSE(w.silence_to_report(469 * s));
  EXPECT_TRUE(w.silence_to_report(470 * s));
}

TEST(PingWatch, AnsweredPingsAndANewConnectionStartAfresh) {
  vesk_ping_watch w;
  // Every ping answered before the next: never a silence.
  for (int64_t t = 0; t < 600; t += 15) {
    w.sent(t * s);
    EXPECT_FALSE(w.silence_to_report(t * s + 59 * s)) << t;
    EXPECT_FALSE(w.answered());
  }
  // Pings of a connection that ended count nothing for the next one.
  w.sent(1000 * s);
  w.reset();
  EXPECT_FALSE(w.silence_to_report(2000 * s));
  w.sent(2000 * s);
  EXPECT_FALSE(w.silence_to_report(2059 * s));
  EXPECT_TRUE(w.silence_to_report(2060 * s));
}

} // namespace
