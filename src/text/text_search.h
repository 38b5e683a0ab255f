// Find in the scrollback: looks for a text in a text buffer's lines as they are shown (colours
// ignored, across the pieces and display lines of a wrapped line), newest first, a slice at a
// time so that the tick never waits long; once a match is shown it counts them all.
#pragma once

#include <cstdint>

#include "support/fixed_text.h"

class vesk_text_buffer;

class vesk_text_search {
public:
  static const int longest_query = 200;
  // Time the owner gives one slice (the tick is 20 ms).
  static const int slice_ms = 12;

  enum status_type { idle, searching, found, no_match };

  // A match in display-line coordinates, end inclusive (as a selection is).
  struct match {
    int start_line = 0, start_offset = 0;
    int end_line = 0, end_offset = 0;
  };

  explicit vesk_text_search(vesk_text_buffer &text) : text(text) {}

  // A new text to find (bytes as typed; those above 127 are taken as the display shows them).
  // It is looked for back from the newest line; an empty text stops the search.
  void set_query(const char *query, int length, bool match_case);
  // The next match back (Enter, F3) or forward (Shift+Enter, Shift+F3) from the one shown.
  void older();
  void newer();
  void stop();

  // Runs the search or the count for about `ms` milliseconds (or `lines` display lines, for
  // tests) and returns true while there is more to do. Call with the buffer not locked.
  bool run(int ms);
  bool run_lines(int lines);
  bool busy() const { return state == searching || counting; }

  status_type status() const { return state; }
  // The match shown, in today's line numbers; false when there is none or its lines have left.
  bool current(match *out) const;
  // Place of the match shown, 1 for the newest, and the number of matches: 0 while unknown.
  int place() const { return place_known ? match_place : 0; }
  int total() const { return counted ? match_total : 0; }
  // What the find bar shows: "No match", "3 of 41", "3 of ..." while counting, else empty.
  void describe(vesk_fixed_text &out) const;
  // Selects the match shown and scrolls the display back so it is on screen.
  void show_current();
  // Goes up each time another match is shown (a window redraws it then).
  int shown_changes() const { return changes; }

private:
  // A match's place: the line it ends in (numbered as get_dropped_lines counts) and its last byte.
  struct key {
    int64_t line = 0;
    int end = 0;
    bool operator<(const key &o) const { return line != o.line ? line < o.line : end < o.end; }
  };
  enum direction { back, forward };

  void start(direction way, bool from_end);
  void start_count();
  // One display line of the search; true when it settled the search (found or none).
  bool search_line();
  void count_line();
  // Calls fn(end offset) for each match that ends in display line `index`, in order.
  template <typename F> void matches_in_line(int index, F fn) const;
  int line_length(int index) const;
  // The last n (at most) bytes of the wrapped line's text before display line `index`, and before
  // byte `position` of that line.
  int text_before(int index, char *out, int n) const;
  int bytes_before(int index, int position, char *out, int n) const;
  bool pair_at_start(int before, int first) const { return pairs[before * 256 + first]; }
  bool same_layout() const;

  vesk_text_buffer &text;
  char query[longest_query];
  int query_length = 0;
  bool match_case = false;
  int anchor = 0;                // the byte of the query looked for first (the rarest)
  bool inner_byte[256] = {};     // bytes at query positions 1 on: a match may start before a piece
  bool pairs[256 * 256] = {};    // neighbouring bytes of the query (either case when folded)

  status_type state = idle;
  int generation = 0;            // the buffer's layout generation the keys belong to
  key shown;                     // the match shown (state found)
  bool have_shown = false;
  int changes = 0;
  int match_place = 0;
  bool place_known = false;

  // The search under way.
  direction way = back;
  int64_t cursor = 0;            // next line to look at
  key bound;                     // matches must lie beyond this one (the one shown)
  bool bounded = false;

  // The count under way (newest to oldest) and its result.
  bool counting = false;
  bool counted = false;
  int64_t count_cursor = 0;
  int64_t count_top = 0;         // newest line the count covers
  int64_t count_dropped = 0;     // lines dropped when the count finished
  int count_total = 0, count_newer = 0;
  key count_shown;               // the match the count places
  int match_total = 0;
};
