// Tests of find in the scrollback: matches over colour pieces and wrapped display lines, case,
// the order back and forward with place and count, slicing, and what a re-wrap does to a search.
#include "text/text_search.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "drawing/glyph_font.h"
#include "text/text_buffer.h"

namespace {

// Fixed pitch, 8 pixels a byte, lines 10 pixels high.
void set_fixed_metrics(vesk_text_buffer &buffer) {
  int widths[256];
  for (int &w : widths)
    w = 8;
  buffer.set_metrics(widths, 10);
}

// Appends text; each "|" switches between two colours, so a word can lie in several pieces.
void fill(vesk_text_buffer &buffer, const std::string &text) {
  bool red = false;
  std::string piece;
  auto flush = [&]() {
    buffer.set_colors(red ? vesk_red : vesk_white, vesk_black);
    buffer.append_bytes(piece.data(), (int64_t)piece.size());
    piece.clear();
  };
  for (char c : text) {
    if (c == '|') {
      flush();
      red = !red;
    } else {
      piece += c;
    }
  }
  flush();
}

typedef std::vector<int> where; // start line, start offset, end line, end offset

where as_where(const vesk_text_search::match &m) { return {m.start_line, m.start_offset, m.end_line, m.end_offset}; }

void finish(vesk_text_search &search) {
  for (int i = 0; i < 100000 && search.run_lines(1000); i++) {
  }
}

// Every match from the newest back, following older() until it stops moving.
std::vector<where> walk_back(vesk_text_search &search) {
  std::vector<where> seen;
  vesk_text_search::match m;
  while (search.current(&m)) {
    if (!seen.empty() && seen.back() == as_where(m))
      break;
    seen.push_back(as_where(m));
    search.older();
    finish(search);
  }
  return seen;
}

struct find_case {
  const char *name;
  int width; // pixels of the display: 8 a byte, the byte reaching the width wraps; 0 no wrap
  std::string text;
  std::string query;
  bool match_case;
  std::vector<where> matches; // newest first
};

TEST(TextSearch, FindsWhatIsShownNewestFirst) {
  const find_case cases[] = {
      {"case folded", 0, "one dragon\ntwo\nDRAGON three\n", "dragon", false, {{2, 0, 2, 5}, {0, 4, 0, 9}}},
      {"case kept", 0, "one dragon\ntwo\nDRAGON three\n", "dragon", true, {{0, 4, 0, 9}}},
      {"query in capitals", 0, "one dragon\n", "DRAGON", false, {{0, 4, 0, 9}}},
      {"over colour pieces", 0, "a dr|a|gon b\n", "dragon", false, {{0, 2, 0, 7}}},
      {"one byte pieces", 0, "x|d|r|a|g|o|n|x\n", "dragon", false, {{0, 1, 0, 6}}},
      // 80 pixels: nine bytes a line.
      {"over a wrap", 80, "abcdefghijklmnop\n", "hijk", false, {{0, 7, 1, 1}}},
      // 24 pixels: two bytes a line; the match spans three display lines.
      {"over three lines", 24, "abcdef\n", "bcde", false, {{0, 1, 2, 0}}},
      {"over wraps and pieces", 24, "a|b|c|d|e|f\n", "bcde", false, {{0, 1, 2, 0}}},
      {"not over a line end", 0, "drag\non\n", "dragon", false, {}},
      {"overlapping", 0, "aaaa\n", "aa", false, {{0, 2, 0, 3}, {0, 1, 0, 2}, {0, 0, 0, 1}}},
      {"several in a line", 0, "cat cat\ncat\n", "cat", false, {{1, 0, 1, 2}, {0, 4, 0, 6}, {0, 0, 0, 2}}},
      {"a byte above 127 as shown", 0, "summer fete\n", "f\xeat\xe9", false, {{0, 7, 0, 10}}},
      {"tabs are blanks", 0, "a\tb\n", "a       b", false, {{0, 0, 0, 8}}},
      {"no match", 0, "nothing here\n", "dragon", false, {}},
  };
  for (const find_case &c : cases) {
    vesk_text_buffer buffer;
    set_fixed_metrics(buffer);
    buffer.on_size(c.width, 200);
    fill(buffer, c.text);
    vesk_text_search search(buffer);
    search.set_query(c.query.data(), (int)c.query.size(), c.match_case);
    finish(search);
    EXPECT_EQ(walk_back(search), c.matches) << c.name;
    vesk_fixed_text shown;
    search.describe(shown);
    if (c.matches.empty()) {
      EXPECT_EQ(search.status(), vesk_text_search::no_match) << c.name;
      EXPECT_STREQ(shown.c_str(), "No match") << c.name;
    } else {
      // The walk ended on the oldest match.
      EXPECT_EQ(search.total(), (int)c.matches.size()) << c.name;
      EXPECT_EQ(search.place(), (int)c.matches.size()) << c.name;
    }
  }
}

class TextSearchLines : public ::testing::Test {
protected:
  void SetUp() override {
    set_fixed_metrics(buffer);
    buffer.on_size(0, 100); // ten lines on screen
  }
  void find(const char *query) { search.set_query(query, (int)std::strlen(query), false); }
  std::string described() {
    vesk_fixed_text out;
    search.describe(out);
    return out.c_str();
  }
  int shown_line() {
    vesk_text_search::match m;
    return search.current(&m) ? m.end_line : -1;
  }
  vesk_text_buffer buffer;
  vesk_text_search search{buffer};
};

TEST_F(TextSearchLines, PlaceAndCountFollowTheWayBackAndForward) {
  for (int i = 0; i < 50; i++)
    fill(buffer, i % 10 == 3 ? "the gem is here\n" : "plain line\n"); // lines 3, 13, 23, 33, 43
  find("GEM");
  finish(search);
  EXPECT_EQ(shown_line(), 43);
  EXPECT_EQ(described(), "1 of 5");
  const struct {
    bool back;
    int line;
    const char *text;
  } steps[] = {{true, 33, "2 of 5"},  {true, 23, "3 of 5"},  {false, 33, "2 of 5"}, {true, 23, "3 of 5"},
               {true, 13, "4 of 5"},  {true, 3, "5 of 5"},   {true, 3, "5 of 5"},  // the oldest stays
               {false, 13, "4 of 5"}, {false, 23, "3 of 5"}, {false, 33, "2 of 5"}, {false, 43, "1 of 5"},
               {false, 43, "1 of 5"}};                                              // the newest stays
  for (const auto &s : steps) {
    if (s.back)
      search.older();
    else
      search.newer();
    finish(search);
    EXPECT_EQ(shown_line(), s.line) << s.text;
    EXPECT_EQ(described(), s.text);
  }
}

TEST_F(TextSearchLines, SearchesAndCountsInSlices) {
  fill(buffer, "the gem\n");
  for (int i = 0; i < 30; i++)
    fill(buffer, "plain line\n");
  find("gem");
  // One display line a slice: the oldest line is reached after all the newer ones.
  int slices = 0;
  while (search.status() == vesk_text_search::searching && search.run_lines(1))
    slices++;
  EXPECT_EQ(slices, 32); // lines 31 (empty, after the last line end) down to 0
  EXPECT_EQ(shown_line(), 0);
  // The match is there before the count: the count covers all 31 lines again.
  EXPECT_EQ(described(), "1 of ...");
  EXPECT_TRUE(search.busy());
  finish(search);
  EXPECT_EQ(described(), "1 of 1");
  EXPECT_FALSE(search.busy());
}

TEST_F(TextSearchLines, NewerTextIsCountedWhenTheWayForwardReachesIt) {
  fill(buffer, "gem one\nplain\ngem two\n");
  find("gem");
  finish(search);
  EXPECT_EQ(shown_line(), 2);
  EXPECT_EQ(described(), "1 of 2");
  fill(buffer, "gem three\n");
  search.newer();
  finish(search);
  EXPECT_EQ(shown_line(), 3);
  EXPECT_EQ(described(), "1 of 3");
  search.older();
  finish(search);
  EXPECT_EQ(shown_line(), 2);
  EXPECT_EQ(described(), "2 of 3");
}

TEST_F(TextSearchLines, ShowingAMatchSelectsItAndScrollsBack) {
  fill(buffer, "the gem\n");
  for (int i = 0; i < 100; i++)
    fill(buffer, "plain line\n");
  find("gem");
  finish(search);
  search.show_current();
  const vesk_text_selection &s = buffer.get_selection();
  EXPECT_TRUE(s.active);
  EXPECT_EQ((where{s.start_line, s.start_offset, s.end_line, s.end_offset}), (where{0, 4, 0, 6}));
  EXPECT_FALSE(buffer.is_following());
  // Bottom-anchored: the view names the bottom line; ten lines show, the match among them.
  const int view = buffer.get_view_position();
  EXPECT_GT(0, view - 10);
  EXPECT_LE(0, view);
  // New text does not move a view that shows a match.
  fill(buffer, "more\n");
  EXPECT_EQ(buffer.get_view_position(), view);
}

TEST_F(TextSearchLines, ReWrapStartsAgainFromTheNewest) {
  buffer.on_size(80, 100);
  fill(buffer, "abcdefghijklmnop\nabcdefghijklmnop\n");
  find("hijk");
  finish(search);
  vesk_text_search::match m;
  ASSERT_TRUE(search.current(&m));
  EXPECT_EQ(as_where(m), (where{2, 7, 3, 1}));
  search.older();
  finish(search);
  buffer.on_size(0, 100); // no wrap: one display line each
  EXPECT_FALSE(search.current(&m)); // the old numbers no longer name the text
  finish(search);
  ASSERT_TRUE(search.current(&m));
  EXPECT_EQ(as_where(m), (where{1, 7, 1, 10}));
  EXPECT_EQ(described(), "1 of 2");
  buffer.clear();
  finish(search);
  EXPECT_EQ(described(), "No match");
}

TEST_F(TextSearchLines, AnEmptyQueryStops) {
  fill(buffer, "gem\n");
  find("gem");
  finish(search);
  find("");
  EXPECT_EQ(search.status(), vesk_text_search::idle);
  EXPECT_FALSE(search.current(nullptr));
  EXPECT_EQ(described(), "");
  EXPECT_FALSE(search.run_lines(10));
}

} // namespace

namespace {

TEST_F(TextSearchLines, LinesLeavingDuringASearchOrACount) {
  for (int i = 0; i < 100; i++)
    fill(buffer, i % 20 == 5 ? "a gem here\n" : "plain line\n"); // gems on lines 5, 25, 45, 65, 85
  find("gem");
  search.run_lines(30); // lines 100 down to 71: the gem of line 85 is shown, the count begins
  EXPECT_EQ(shown_line(), 85);
  EXPECT_TRUE(search.busy());
  // The 30 oldest lines leave while the count goes on: it counts what is kept.
  EXPECT_EQ(buffer.drop_lines(30), 30);
  EXPECT_EQ(shown_line(), 55); // the same line, numbered from the oldest kept
  finish(search);
  EXPECT_EQ(described(), "1 of 3");
  // Back to the oldest kept gem; then it leaves, and the way back from it finds nothing older.
  search.older();
  search.older();
  finish(search);
  search.older();
  finish(search);
  EXPECT_EQ(shown_line(), 15);
  EXPECT_EQ(described(), "3 of 3");
  buffer.drop_lines(20);
  EXPECT_FALSE(search.current(nullptr));
  search.older();
  finish(search);
  EXPECT_FALSE(search.current(nullptr));
  // Forward from it: the newer gems, counted again without the one that left.
  search.newer();
  finish(search);
  EXPECT_EQ(shown_line(), 15);
  EXPECT_EQ(described(), "2 of 2");
}

} // namespace
