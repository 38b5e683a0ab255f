// The scrollback read as the server's lines: offsets that do not move with the wrap width, reads
// of pieces, line bounds, and a clear starting the text over.
#include "text/text_reader.h"

#include <gtest/gtest.h>

namespace {

struct reader_fixture : ::testing::Test {
  void SetUp() override {
    int widths[256];
    for (int c = 0; c < 256; c++)
      widths[c] = 8;
    buffer.set_metrics(widths, 10);
    buffer.on_size(80, 100); // ten characters a row: the lines below wrap
  }
  std::string all() {
    std::string out;
    reader.read(0, -1, out);
    return out;
  }
  vesk_text_buffer buffer;
  vesk_text_reader reader{buffer};
};

TEST_F(reader_fixture, ServerLinesNotWrappedPieces) {
  buffer.append_bytes("The quick brown fox jumps\n", 26);
  buffer.set_colors(vesk_color(255, 0, 0), vesk_black);
  buffer.append_bytes("red", 3);
  buffer.append_bytes("\n", 1); // a lone newline that ends the chunk without a byte
  buffer.append_bytes("tab\there\r\n", 10);
  const std::string want = "The quick brown fox jumps\nred\ntab     here \n";
  EXPECT_GT(buffer.get_last_line(), 3); // the first line wrapped on screen
  EXPECT_EQ(all(), want);
  EXPECT_EQ(reader.length(), (int64_t)want.size());
  // The offsets stay where they were when the window is resized.
  buffer.on_size(800, 100);
  EXPECT_EQ(all(), want);
  EXPECT_EQ(reader.char_at(26), 'r');
  EXPECT_EQ(reader.char_at((int64_t)want.size()), -1);
}

TEST_F(reader_fixture, PiecesAndLineBounds) {
  buffer.append_bytes("first line\nsecond one\nthird", 27);
  struct {
    int64_t start, end;
    const char *text;
  } reads[] = {{0, 5, "first"}, {6, 17, "line\nsecond"}, {22, -1, "third"}, {22, 999, "third"}, {30, 40, ""}};
  for (const auto &r : reads) {
    std::string out;
    reader.read(r.start, r.end, out);
    EXPECT_EQ(out, r.text) << r.start << ".." << r.end;
  }
  struct {
    int64_t offset, start, end;
  } lines[] = {{0, 0, 10}, {10, 0, 10}, {11, 11, 21}, {15, 11, 21}, {25, 22, 27}, {27, 22, 27}};
  for (const auto &l : lines) {
    int64_t s = -1, e = -1;
    reader.line_bounds(l.offset, &s, &e);
    EXPECT_EQ(s, l.start) << l.offset;
    EXPECT_EQ(e, l.end) << l.offset;
  }
}

TEST_F(reader_fixture, GrowsWithNewTextAndStartsOverAfterClear) {
  buffer.append_bytes("one\n", 4);
  EXPECT_EQ(all(), "one\n");
  // The last chunk grows in place, and new chunks follow it.
  buffer.append_bytes("two", 3);
  buffer.set_colors(vesk_color(0, 255, 0), vesk_black);
  buffer.append_bytes(" three\n", 7);
  EXPECT_EQ(all(), "one\ntwo three\n");
  buffer.clear();
  EXPECT_EQ(reader.length(), 0);
  EXPECT_EQ(all(), "");
  // The pool hands the old records out again: the new text must not be read through the old index.
  buffer.append_bytes("fresh", 5);
  buffer.set_colors(vesk_color(0, 0, 255), vesk_black);
  buffer.append_bytes(" text\n", 6);
  buffer.set_colors(vesk_color(9, 9, 9), vesk_black);
  buffer.append_bytes("more", 4);
  EXPECT_EQ(all(), "fresh text\nmore");
  // Cleared and filled again between two reads.
  buffer.clear();
  buffer.append_bytes("x\n", 2);
  buffer.set_colors(vesk_color(1, 2, 3), vesk_black);
  buffer.append_bytes("yz", 2);
  buffer.set_colors(vesk_color(4, 5, 6), vesk_black);
  buffer.append_bytes("w", 1);
  EXPECT_EQ(all(), "x\nyzw");
  // A long read is cut at its limit.
  std::string out;
  reader.read(0, -1, out, 3);
  EXPECT_EQ(out, "x\ny");
}

TEST_F(reader_fixture, LinesLeavingTakeTheirCharactersFromTheFront) {
  buffer.append_bytes("first line wraps here\nsecond\n", 29);
  EXPECT_EQ(all(), "first line wraps here\nsecond\n");
  EXPECT_EQ(reader.dropped(), 0);
  // Colours end the chunk in the middle of the third line: its start stays behind in a kept chunk.
  buffer.append_bytes("third ", 6);
  buffer.set_colors(vesk_red, vesk_black);
  buffer.append_bytes("red\nfourth", 10);
  EXPECT_EQ(buffer.drop_lines(2), 5); // "first line wraps here" took four display lines
  EXPECT_EQ(all(), "third red\nfourth");
  EXPECT_EQ(reader.dropped(), 29);
  EXPECT_EQ(reader.length(), 16);
  EXPECT_EQ(reader.char_at(0), 't');
  int64_t start, end;
  reader.line_bounds(12, &start, &end);
  EXPECT_EQ(start, 10);
  EXPECT_EQ(end, 16);
  // The line that shared its chunk with a line that left.
  EXPECT_EQ(buffer.drop_lines(1), 1);
  EXPECT_EQ(all(), "fourth");
  EXPECT_EQ(reader.dropped(), 39);
  buffer.append_bytes(" and fifth\n", 11);
  EXPECT_EQ(all(), "fourth and fifth\n");
}

} // namespace
