// The pacing and shaping of the notices that tell a screen reader of newly arrived game text.
#include "ui/arrival_notice.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Ticks in time order: the text's length then, and the notice expected (from == -1: none, with
// the wait expected instead; cut: it starts later than the told text ended).
TEST(ArrivalNotice, EachBatchOnceAtMostTwiceASecondNewestKept) {
  const struct {
    int64_t now, length;
    int64_t from, to, wait;
    bool cut;
  } ticks[] = {
      {1000, 0, -1, -1, 0, false},         // nothing yet
      {1100, 40, 0, 40, 0, false},         // the first batch at once
      {1200, 40, -1, -1, 0, false},        // nothing new: no repeat
      {1300, 90, -1, -1, 300, false},      // too soon after the last: waits
      {1600, 120, 40, 120, 0, false},      // then all that came meanwhile
      {2100, 5000, 4000, 5000, 0, true},   // a flood: its newest characters only
      {2150, 9000, -1, -1, 450, false},
      {2700, 9100, 8100, 9100, 0, true},
      {3300, 30, 0, 30, 0, false},         // cleared: told from its start
      {4000, 30, -1, -1, 0, false},
      {4100, 1030, 30, 1030, 0, false},    // exactly the most a notice says: whole
  };
  vesk_arrival_notice notice;
  for (const auto &t : ticks) {
    SCOPED_TRACE(t.now);
    int64_t from = -1, to = -1, wait = -7;
    const bool due = notice.due(t.now, t.length, &from, &to, &wait);
    EXPECT_EQ(due, t.from >= 0);
    if (due) {
      EXPECT_EQ(from, t.from);
      EXPECT_EQ(to, t.to);
      EXPECT_EQ(notice.cut, t.cut);
    } else {
      EXPECT_EQ(wait, t.wait);
    }
  }
}

TEST(ArrivalNotice, ShapeStartsAtAWholeLineAndFlattens) {
  const struct {
    const char *text;
    bool cut;
    const char *words;
  } rows[] = {
      {"You say 'hi'\n", false, "You say 'hi'"},
      {"A rat arrives.\nIt squeaks.\n", false, "A rat arrives. It squeaks."},
      {"rrives.\nIt squeaks.\n", true, "It squeaks."},
      {"only part of one line", true, "only part of one line"},
      {"tail of a line\n", true, "tail of a line"},
      {"\n\r\t \n", false, ""},
      {"", true, ""},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.text);
    std::string text = r.text;
    vesk_arrival_notice::shape(text, r.cut);
    EXPECT_EQ(text, r.words);
  }
}

// The client's own echo of a command is taken out of what is told; stretches already told are
// forgotten, and a clear forgets them all.
TEST(ArrivalNotice, SkippedStretchesAreNotTold) {
  const std::string text = "A rat.\n>say hi<\n---\nYou say 'hi'\n>n<\nNorth.";
  const int64_t echo1 = text.find(">say"), echo1_end = text.find("You"), echo2 = text.find(">n<");
  const int64_t echo2_end = text.find("North");
  vesk_arrival_notice notice;
  notice.skip(echo1, echo1_end);
  notice.skip(echo2, echo2_end);
  notice.skip(5, 5); // empty: ignored
  const struct {
    int64_t from;
    const char *words;
  } rows[] = {
      {0, "A rat. You say 'hi' North."},
      {echo1 + 2, "You say 'hi' North."}, // read from inside the first echo
      {echo2_end, "North."},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.from);
    std::string words = text.substr((size_t)r.from);
    notice.drop_skipped(words, r.from);
    vesk_arrival_notice::shape(words, false);
    EXPECT_EQ(words, r.words);
  }
  // Told past the first echo: adding another forgets it, so text at its offsets (after a clear
  // and new text) is told again.
  int64_t from, to, wait;
  ASSERT_TRUE(notice.due(1000, echo1_end, &from, &to, &wait));
  notice.skip(echo2, echo2_end);
  std::string again = text.substr(0, (size_t)echo1_end);
  notice.drop_skipped(again, 0);
  EXPECT_EQ(again, text.substr(0, (size_t)echo1_end));
  ASSERT_TRUE(notice.due(2000, 3, &from, &to, &wait)); // cleared, then new text
  std::string fresh = text.substr((size_t)echo2, 3);
  notice.drop_skipped(fresh, echo2);
  EXPECT_EQ(fresh, ">n<");
}

// The oldest lines leave the front of a scrollback with a line limit: what was told and the
// skipped stretches move down with the text, so nothing is told twice and the echo stays out.
TEST(ArrivalNotice, TextLeavingTheFrontMovesTheOffsetsDown) {
  vesk_arrival_notice notice;
  int64_t from, to, wait;
  ASSERT_TRUE(notice.due(1000, 100, &from, &to, &wait));
  notice.skip(100, 110);  // an echo
  notice.front_left(30);  // 30 characters left: told 70, the echo at 70..80
  notice.front_left(30);  // the same total again: nothing more moved
  ASSERT_TRUE(notice.due(2000, 90, &from, &to, &wait));
  EXPECT_EQ(from, 70);
  EXPECT_EQ(to, 90);
  EXPECT_FALSE(notice.cut);
  std::string text = "0123456789abcdefghij"; // offsets 70..89
  notice.drop_skipped(text, from);
  EXPECT_EQ(text, "abcdefghij");
  // Past all that was told: told and the stretches before it go to the front.
  notice.front_left(200);
  EXPECT_EQ(notice.told, 0);
  EXPECT_EQ(notice.skip_count, 0);
}

} // namespace
