// vesk_text_reader: the scrollback as a screen reader reads it, the server's lines joined by
// newlines, addressed by character offset. Offsets do not move when the window re-wraps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "text/text_buffer.h"

class vesk_text_reader {
public:
  explicit vesk_text_reader(vesk_text_buffer &buffer) : buffer(buffer) {}

  // Characters of the whole text (a newline counts as one).
  int64_t length();
  // The characters from start up to end (exclusive; -1 or past the end: to the end), at most
  // `limit` of them, into out (replaced). Carriage returns read as blanks.
  void read(int64_t start, int64_t end, std::string &out, int64_t limit = 1 << 20);
  // The character at offset, or -1 past the end.
  int char_at(int64_t offset);
  // The line holding offset: its first character and the offset just past its last one (before
  // its newline). Lines longer than `reach` either side are cut there.
  void line_bounds(int64_t offset, int64_t *start, int64_t *end, int64_t reach = 65536);
  // Characters that left the front of the text as the oldest lines left (a clear not counted):
  // offsets of the text kept moved down by as many.
  int64_t dropped();

private:
  struct entry {
    const vesk_textctrl_chunk *chunk;
    int64_t start; // offset of the chunk's first character
  };
  // Brings the chunk index up to the buffer's list (only the new chunks are looked at); the
  // caller holds the buffer's mutex.
  void sync();
  // Index of the entry whose text holds offset (the last one whose start is at or before it).
  size_t find(int64_t offset) const;
  int64_t span(const entry &e) const { return e.chunk->length + (e.chunk->newline_after ? 1 : 0); }

  vesk_text_buffer &buffer;
  std::vector<entry> index;
  int64_t clears = 0;
  int64_t front_drops = 0;
  int64_t dropped_characters = 0;
  // The entries of the chunks that left go; the offsets of the rest move down.
  void drop_front();
};
