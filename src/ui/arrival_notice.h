// When and what to tell a screen reader of newly arrived game text while the keyboard is in the
// input line: each batch once, at most a few notices a second, a flood cut to its newest lines.
#pragma once

#include <cstdint>
#include <string>

struct vesk_arrival_notice {
  // A notice every min_gap_ms at most; text arriving in between waits for the next one.
  static constexpr int64_t min_gap_ms = 500;
  // A notice says at most this many of the newest characters.
  static constexpr int64_t max_chars = 1000;

  // At a tick, with the text now `length` characters long. True when a notice is due: it says
  // [*from, *to), and that text counts as told. False otherwise, with *wait_ms the time until
  // one may be made (0 when nothing waits). A text shorter than what was told was cleared: it is
  // told from its start.
  bool due(int64_t now_ms, int64_t length, int64_t *from, int64_t *to, int64_t *wait_ms);
  // The words of a notice from the text read for it: a cut notice starts at its first whole
  // line; line breaks become blanks, and the ends lose their blanks. May leave it empty.
  static void shape(std::string &text, bool cut);
  // Text the client wrote itself between these offsets (the echo of a command): never told.
  // The newest few such stretches are kept.
  void skip(int64_t from, int64_t to);
  // Takes the skipped stretches out of text read from offset from on.
  void drop_skipped(std::string &text, int64_t from);
  // The oldest text has left the front, `total` characters so far: the offsets of what is kept
  // moved down by what left since the last call, and so do what was told and the skips.
  void front_left(int64_t total);

  int64_t told = 0;
  int64_t left = 0; // characters that had left the front at the last look
  // The last notice due starts later than where the text told before it ended (a flood's cut).
  bool cut = false;
  static constexpr int max_skips = 8;
  int64_t skips[max_skips][2] = {};
  int skip_count = 0;
  int64_t last_ms = INT64_MIN / 2;
};
