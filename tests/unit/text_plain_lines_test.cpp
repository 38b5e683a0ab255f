// Tests of server text cut into plain lines for speech: sequences and control bytes out, lines
// across runs, blank lines, prompts flushed, over-long lines, and the folding to ASCII.
#include "text/plain_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds the runs in order (each may end anywhere) and collects the lines; "|flush" as a run ends
// the partial line.
std::vector<std::string> lines_of(const std::vector<std::string> &runs) {
  // A new splitter on each call, so no partial line or open sequence carries over from one table
  // row to the next.
  vesk_plain_lines lines;
  std::vector<std::string> out;
  // The sink stores a copy of each line as it comes, in the order the splitter hands them out.
  auto sink = [&](const char *line) { out.push_back(line); };
  for (const std::string &run : runs) {
    // "|flush" is matched as a whole run, so these tests can never feed that exact text as server
    // bytes.
    if (run == "|flush")
      lines.flush(sink);
    else
      lines.take(run.data(), (int)run.size(), sink);
  }
  // A partial line still held at the end, with no "|flush" after it, is not in the result.
  return out;
}

TEST(PlainLines, SequencesAndControlBytesAreNotSpoken) {
  struct row {
    const char *what;
    std::vector<std::string> runs;
    std::vector<std::string> expected;
  } rows[] = {
      {"colours in one run", {"\x1b[1;33mYou say 'hi'\x1b[0m\r\n"}, {"You say 'hi'"}},
      {"a sequence cut between runs", {"\x1b[1", ";3", "3mBright\x1b", "[0m yellow\r\n"}, {"Bright yellow"}},
      {"erase and cursor sequences", {"\x1b[K\x1b[2JCleared\x1b[?25l\r\n"}, {"Cleared"}},
      {"ESC and one byte", {"\x1b" "7Saved\x1b" "8\n"}, {"Saved"}},
      {"a newline ends a broken sequence and stays a newline", {"one\x1b[12\ntwo\n"}, {"one", "two"}},
      {"bells, carriage returns and deletes vanish", {"di\x07ng\x7f\r\n"}, {"ding"}},
      {"tabs become blanks, blanks are trimmed and run together", {"  Exits:\tnorth   east \r\n"}, {"Exits: north east"}},
      {"blank lines and lines of only sequences say nothing", {"\r\n\n \t\n\x1b[0m\r\nlast\n"}, {"last"}},
      {"a line across runs", {"The Lantern ", "Square", "\r", "\n"}, {"The Lantern Square"}},
      {"a prompt comes out when flushed, once", {"By what name are you known? ", "|flush", "|flush"},
       {"By what name are you known?"}},
      {"nothing waits after a newline", {"done\n", "|flush"}, {"done"}},
      {"several lines in order", {"first\nsecond\r\nthird\n"}, {"first", "second", "third"}},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(lines_of(r.runs), r.expected);
  }
}

TEST(PlainLines, AnOverlongLineIsCutAndStaysOneLine) {
  // 500 bytes past line_size with no newline: the first line is expected to be exactly line_size
  // bytes, so the excess is dropped rather than spoken as a second line, and "next" still follows
  // on its own.
  std::string run(vesk_plain_lines::line_size + 500, 'a');
  run += "\nnext\n";
  std::vector<std::string> out = lines_of({run});
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], std::string(vesk_plain_lines::line_size, 'a'));
  EXPECT_EQ(out[1], "next");
}

TEST(PlainLines, ResetForgetsTheLineAndTheSequence) {
  vesk_plain_lines lines;
  std::vector<std::string> out;
  auto sink = [&](const char *line) { out.push_back(line); };
  // 11 bytes: "old text" plus ESC, '[' and '1', so the run ends inside a sequence and leaves both
  // a partial line and an unfinished sequence.
  lines.take("old text\x1b[1", 11, sink);
  EXPECT_TRUE(lines.has_partial());
  lines.reset();
  EXPECT_FALSE(lines.has_partial());
  // Only "new" comes out, with no "old text" before it, so reset dropped the held line as well as
  // the open sequence.
  lines.take("new\n", 4, sink);
  EXPECT_EQ(out, std::vector<std::string>{"new"});
}

TEST(PlainLines, SpeakableTextFoldsToAscii) {
  struct row {
    const char *what;
    std::string bytes;
    // In the Latin-1 row, the lone 0xFF is not valid UTF-8, so every byte of the line is read as
    // Latin-1 and the UTF-8 pair for é becomes two characters, "A(C)".
    const char *expected;
  } rows[] = {
      {"UTF-8 accents", "Caf\xc3\xa9 na\xc3\xafve", "Cafe naive"},
      {"Latin-1 accents", "Caf\xe9 na\xefve", "Cafe naive"},
      {"UTF-8 typographic quotes and dash", "\xe2\x80\x9cHi\xe2\x80\x9d \xe2\x80\x94 you", "\"Hi\" - you"},
      {"a character without an ASCII form is left out", "a \xe2\x98\x83 b", "a b"},
      {"one bad byte makes the line Latin-1", "\xc3\xa9 \xff", "A(C) y"},
      {"blanks trimmed", "  x  ", "x"},
      {"nothing", "", ""},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.what);
    char out[64];
    // The result is checked against the expected length, so it counts the bytes written without
    // the terminating zero.
    int n = vesk_speakable_text(r.bytes.data(), (int)r.bytes.size(), out, (int)sizeof out);
    EXPECT_STREQ(out, r.expected);
    EXPECT_EQ(n, (int)std::string(r.expected).size());
  }
  // A small buffer cuts the text and keeps its zero.
  char small[4];
  // Four bytes hold three characters and the zero, so "abcdef" is cut to "abc" and 3 is returned.
  EXPECT_EQ(vesk_speakable_text("abcdef", 6, small, (int)sizeof small), 3);
  EXPECT_STREQ(small, "abc");
}

} // namespace
