// Find in the scrollback: matching a text against display lines piece by piece (a match may run
// over the pieces of a line and over the display lines of a wrapped one), the search back and
// forward from the match shown, and the count, all a slice at a time.
#include "text/text_search.h"

#include <chrono>
#include <cstring>
#include <mutex>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "text/text_buffer.h"

namespace {

// Folds ASCII capitals only; the query and the text it is compared with are folded the same way.
unsigned char fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? (unsigned char)(c + 32) : c; }

// How common a byte is in game text (higher: more common), to start each try at the rarest.
int commonness(unsigned char c) {
  // Scores: blank 100, e 99, down to z 74; digits 60; any other byte 50, so punctuation ranks
  // rarer than any letter or digit; NUL 0.
  static const char order[] = " etaoinshrdlcumwfgypbvkjxqz";
  c = fold(c);
  if (c == 0)
    return 0;
  if (const char *p = std::strchr(order, c))
    return 100 - (int)(p - order);
  if (c >= '0' && c <= '9')
    return 60;
  return 50;
}

// The next byte from p on that is a or b, or end.
const unsigned char *next_either(const unsigned char *p, const unsigned char *end, unsigned char a, unsigned char b) {
  // With no second byte to look for (no case partner), memchr does the work.
  if (a == b) {
    const void *hit = std::memchr(p, a, (size_t)(end - p));
    return hit ? static_cast<const unsigned char *>(hit) : end;
  }
#ifdef __SSE2__
  const __m128i va = _mm_set1_epi8((char)a), vb = _mm_set1_epi8((char)b);
  // Sixteen bytes are compared with a and b at once; each equal lane sets its movemask bit and the
  // lowest set bit is the first hit. A tail under 16 bytes goes through the plain loop.
  for (; end - p >= 16; p += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    unsigned mask = (unsigned)_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb)));
    if (mask)
      return p + __builtin_ctz(mask);
  }
#endif
  for (; p < end; p++)
    if (*p == a || *p == b)
      return p;
  return end;
}

// Elapsed-time checks are made every this many bytes or lines looked at.
const int check_bytes = 256 * 1024;
const int check_lines = 256;

} // namespace

// ---- the query ----

void vesk_text_search::set_query(const char *q, int length, bool exact_case) {
  // The query is stored as the text is: bytes above 127 become their look-alikes, folded unless
  // case must match, at most longest_query bytes. An empty query leaves the search idle.
  stop();
  query_length = 0;
  match_case = exact_case;
  for (int i = 0; q && i < length && query_length < longest_query; i++) {
    unsigned char c = vesk_textctrl_replacement((unsigned char)q[i]);
    query[query_length++] = (char)(match_case ? c : fold(c));
  }
  if (query_length == 0)
    return;
  // The anchor is the rarest byte, the earliest of equals: in "Fox!" the '!' (50) wins, so the
  // scan looks for the byte that should hit least often.
  anchor = 0;
  for (int i = 1; i < query_length; i++)
    if (commonness((unsigned char)query[i]) < commonness((unsigned char)query[anchor]))
      anchor = i;
  std::memset(inner_byte, 0, sizeof inner_byte);
  std::memset(pairs, 0, sizeof pairs);
  // inner_byte marks each byte that follows another in the query, in both cases when folding;
  // pairs marks each neighbouring pair with its case variants, so folded "ab" gives ab, aB, Ab and
  // AB. They decide when a match across a piece start is worth gathering bytes for.
  for (int i = 1; i < query_length; i++) {
    const unsigned char c = (unsigned char)query[i], p = (unsigned char)query[i - 1];
    inner_byte[c] = true;
    const bool fold_c = !match_case && c >= 'a' && c <= 'z', fold_p = !match_case && p >= 'a' && p <= 'z';
    if (fold_c)
      inner_byte[c - 32] = true;
    for (int pc : {(int)p, fold_p ? p - 32 : -1})
      for (int cc : {(int)c, fold_c ? c - 32 : -1})
        if (pc >= 0 && cc >= 0)
          pairs[pc * 256 + cc] = true;
  }
  // A new query searches back from the newest line with no bound.
  start(back, true);
}

void vesk_text_search::stop() {
  state = idle;
  counting = counted = false;
  have_shown = place_known = false;
}

// Lines are numbered absolutely (dropped lines plus index), so cursor and shown stay with their
// text when old lines leave. A search from the shown match is bounded by it, so that match is not
// found again.
void vesk_text_search::start(direction w, bool from_end) {
  generation = text.get_layout_generation();
  way = w;
  state = searching;
  const int64_t newest = text.get_dropped_lines() + text.get_last_line();
  if (from_end) {
    cursor = newest;
    bounded = false;
  } else {
    cursor = shown.line;
    bound = shown;
    bounded = true;
  }
}

void vesk_text_search::older() {
  if (have_shown)
    start(back, false);
}

void vesk_text_search::newer() {
  if (have_shown)
    start(forward, false);
}

// Counting walks down from the newest line, tallying all matches and those newer than the match
// shown now.
void vesk_text_search::start_count() {
  counting = true;
  counted = false;
  count_top = text.get_dropped_lines() + text.get_last_line();
  count_cursor = count_top;
  count_total = count_newer = 0;
  count_shown = shown;
}

bool vesk_text_search::same_layout() const { return generation == text.get_layout_generation(); }

// ---- matching ----

int vesk_text_search::line_length(int index) const {
  const vesk_textctrl_line *line = text.get_line(index);
  return line ? line->length : 0;
}

// Gathers up to n bytes ending just before line index from earlier display lines of the same
// logical line, stopping at one a newline ended. Each earlier line's tail goes in front: n 4 with
// lines "abcdef" then "xy" gives "xy", then "efxy".
int vesk_text_search::text_before(int index, char *out, int n) const {
  int got = 0;
  for (int i = index - 1; i >= 0 && got < n; i--) {
    const vesk_textctrl_line *line = text.get_line(i);
    if (!line || line->ended)
      break;
    int want = line->length < n - got ? line->length : n - got;
    std::memmove(out + want, out, (size_t)got);
    const int skip = line->length - want;
    int position = 0;
    text.for_each_piece(*line, [&](const char *t, int k, const vesk_textctrl_chunk &) {
      int from = skip > position ? skip - position : 0;
      if (from < k)
        std::memcpy(out + (position + from - skip), t + from, (size_t)(k - from));
      position += k;
    });
    got += want;
  }
  return got;
}

// Calls fn with the offset of the last byte of each match ending in this line, in increasing
// order; a match may start in earlier display lines of the same logical line.
template <typename F> void vesk_text_search::matches_in_line(int index, F fn) const {
  const vesk_textctrl_line *line = text.get_line(index);
  if (!line || query_length == 0)
    return;
  const int m = query_length;
  const unsigned char *q = reinterpret_cast<const unsigned char *>(query);
  auto equal = [&](const unsigned char *s) {
    if (match_case)
      return std::memcmp(s, q, (size_t)m) == 0;
    for (int i = 0; i < m; i++)
      if (fold(s[i]) != q[i])
        return false;
    return true;
  };
  const unsigned char a = q[anchor];
  const unsigned char b = !match_case && a >= 'a' && a <= 'z' ? (unsigned char)(a - 32) : a;

  // A match that starts before a piece puts two neighbouring bytes of the query on the two
  // sides of the piece's start: only when the bytes there are such a pair are the bytes before
  // the piece gathered and tried.
  const bool continued = index > 0 && m > 1 && !text.get_line(index - 1)->ended;
  int position = 0;
  int last = -1; // the byte before the current piece within this display line
  text.for_each_piece(*line, [&](const char *piece, int n, const vesk_textctrl_chunk &) {
    const unsigned char *t = reinterpret_cast<const unsigned char *>(piece);
    // Only a piece whose first byte can stand inside the query can hold the end of a match begun
    // before it; the byte before is the previous piece's last or, at line start, the previous
    // display line's last when no newline ended it.
    if (m > 1 && inner_byte[t[0]]) {
      int before_byte = last;
      if (before_byte < 0 && continued) {
        char one;
        if (text_before(index, &one, 1) == 1)
          before_byte = (unsigned char)one;
      }
      if (before_byte >= 0 && pair_at_start(before_byte, t[0])) {
        // joined holds up to m - 1 bytes before the piece and up to m - 1 of its own; each start
        // tried lies before the piece and, with at most m - 1 bytes before, every match reaches
        // into it, so the scan below never reports it too. Example: m 4, position 10, three bytes
        // before: a match from 1 starts at byte 8 and ends at 11.
        char joined[2 * longest_query];
        const int before = bytes_before(index, position, joined, m - 1);
        const int take = n < m - 1 ? n : m - 1;
        std::memcpy(joined + before, t, (size_t)take);
        const unsigned char *s = reinterpret_cast<const unsigned char *>(joined);
        for (int from = 0; from < before; from++)
          if (from + m <= before + take && equal(s + from))
            fn(position + from + m - 1 - before);
      }
    }
    if (n >= m) {
      // The anchor is sought from t + anchor, so the match starts in the piece, up to end, so the
      // bytes after the anchor fit. Example: n 10, m 4, anchor 2: anchors at bytes 2 to 8, matches
      // ending at 3 to 9.
      const unsigned char *end = t + n - (m - 1 - anchor);
      for (const unsigned char *p = next_either(t + anchor, end, a, b); p < end; p = next_either(p + 1, end, a, b))
        if (equal(p - anchor))
          fn(position + (int)(p - anchor - t) + m - 1);
    }
    last = t[n - 1];
    position += n;
  });
}

// Up to n bytes just before byte position of line index: the line's own bytes come last, any
// shortfall comes from earlier display lines through text_before and goes first. Returns how many
// were gathered.
int vesk_text_search::bytes_before(int index, int position, char *out, int n) const {
  const int own = position < n ? position : n;
  const int got = own < n ? text_before(index, out, n - own) : 0;
  const vesk_textctrl_line *line = text.get_line(index);
  const int from = position - own;
  int at = 0;
  text.for_each_piece(*line, [&](const char *t, int k, const vesk_textctrl_chunk &) {
    const int lo = from > at ? from : at, hi = position < at + k ? position : at + k;
    if (hi > lo)
      std::memcpy(out + got + (lo - from), t + (lo - at), (size_t)(hi - lo));
    at += k;
  });
  return got + own;
}

// ---- running ----

bool vesk_text_search::search_line() {
  // Looks at one line and returns true when the search is finished. Back, the last match below the
  // bound wins, the newest one older than the shown; forward, the first one after it.
  const int64_t first = text.get_dropped_lines();
  const int64_t newest = first + text.get_last_line();
  if (cursor > newest)
    cursor = newest;
  if (cursor < first) {
    if (way == back) {
      // Past the oldest line kept.
      state = have_shown ? found : no_match;
      return true;
    }
    cursor = first; // forward from a match whose line left
  }
  const int index = (int)(cursor - first);
  bool hit = false;
  key best;
  matches_in_line(index, [&](int end) {
    key k{cursor, end};
    if (way == back) {
      if (!bounded || k < bound) {
        best = k;
        hit = true;
      }
    } else if (!hit && bound < k) {
      best = k;
      hit = true;
    }
  });
  if (hit) {
    const bool first_match = !have_shown;
    state = found;
    shown = best;
    have_shown = true;
    changes++;
    // match_place counts from the newest match as 1: a step back adds one, a step forward takes
    // one away.
    if (first_match) {
      match_place = 1;
      place_known = true;
    } else if (place_known) {
      match_place += way == back ? 1 : -1;
      // A newer match than the newest counted: text that came in since.
      if (match_place < 1)
        place_known = false;
    }
    // The count restarts for a first match, a count still running (it compared with the old shown
    // match), an unknown place, or a match on a line newer than the newest counted.
    if (first_match || counting || !place_known || (counted && best.line > count_top))
      start_count();
    return true;
  }
  if (way == back) {
    cursor--;
  } else if (++cursor > newest) {
    // Forward past the newest line ends the search with the shown match kept.
    state = found; // nothing newer: the match shown stays
    return true;
  }
  return false;
}

void vesk_text_search::count_line() {
  const int64_t first = text.get_dropped_lines();
  // Past the oldest kept line the count is done: the shown match is number (newer matches + 1) of
  // the total.
  if (count_cursor < first) {
    counting = false;
    counted = true;
    match_total = count_total;
    match_place = count_newer + 1;
    place_known = true;
    count_dropped = first;
    return;
  }
  matches_in_line((int)(count_cursor - first), [&](int end) {
    key k{count_cursor, end};
    count_total++;
    if (count_shown < k)
      count_newer++;
  });
  count_cursor--;
}

bool vesk_text_search::run_lines(int lines) {
  if (state == idle)
    return false;
  // set_query runs again on a copy of the query and its case setting, which also forgets the shown
  // match and the count.
  if (!same_layout()) {
    // Re-wrapped or cleared: the lines are new, so the search starts again from the newest.
    const bool exact = match_case;
    char again[longest_query];
    const int n = query_length;
    std::memcpy(again, query, (size_t)n);
    set_query(again, n, exact);
  }
  if (counted && !counting && have_shown && text.get_dropped_lines() != count_dropped)
    start_count(); // lines left since the count: it is out of date
  // The lock spans the slice, so lines cannot change between reading a length and matching. A
  // slice ends after `lines` lines or about check_bytes bytes; searching comes before counting.
  std::lock_guard<std::mutex> guard(text.text_mutex());
  int64_t bytes = 0;
  for (int i = 0; i < lines && bytes < check_bytes; i++) {
    if (state == searching) {
      const int64_t first = text.get_dropped_lines();
      if (cursor >= first)
        bytes += line_length((int)(cursor - first));
      search_line();
    } else if (counting) {
      const int64_t first = text.get_dropped_lines();
      if (count_cursor >= first)
        bytes += line_length((int)(count_cursor - first));
      count_line();
    } else {
      break;
    }
  }
  return busy();
}

// Runs slices of check_lines lines until none is left (false) or ms milliseconds have passed after
// a slice (true: more to do); the clock is read only between slices, so the last slice may overrun
// the budget.
bool vesk_text_search::run(int ms) {
  const auto started = std::chrono::steady_clock::now();
  const auto budget = std::chrono::milliseconds(ms);
  while (run_lines(check_lines))
    if (std::chrono::steady_clock::now() - started >= budget)
      return true;
  return false;
}

// ---- what is shown ----

bool vesk_text_search::current(match *out) const {
  if (!have_shown || !same_layout())
    return false;
  const int64_t first = text.get_dropped_lines();
  if (shown.line < first || shown.line > first + text.get_last_line())
    return false;
  match m;
  m.end_line = (int)(shown.line - first);
  m.end_offset = shown.end;
  int line = m.end_line, offset = shown.end - (query_length - 1);
  while (offset < 0 && line > 0) {
    line--;
    offset += line_length(line);
  }
  if (offset < 0)
    offset = 0; // its start has left with the older lines
  m.start_line = line;
  m.start_offset = offset;
  if (out)
    *out = m;
  return true;
}

void vesk_text_search::describe(vesk_fixed_text &out) const {
  out.clear();
  // Gives "No match", "3 of 12" once counted, or "3 of ..." while the count runs.
  if (state == no_match) {
    out.append("No match");
  } else if (have_shown) {
    if (counted && place_known && !counting)
      out.appendf("%d of %d", match_place, match_total);
    else if (place_known)
      out.appendf("%d of ...", match_place);
  }
}

void vesk_text_search::show_current() {
  match m;
  if (!current(&m))
    return;
  text.set_selection(m.start_line, m.start_offset, m.end_line, m.end_offset);
  text.lock_if_following();
  const int visible = text.get_visible_line_count();
  const int view = text.get_view_position();
  // Top-anchored, the view is the top line: the match is scrolled to the top only when it is not
  // wholly in view.
  if (text.top_anchored) {
    if (m.start_line < view || m.end_line >= view + visible)
      text.scroll_to_line(m.start_line);
    return;
  }
  // Bottom-anchored, the lines shown are view - visible + 1 to view.
  if (m.start_line > view - visible && m.end_line <= view)
    return; // on screen already
  int target = m.end_line + (visible - 1) / 2;
  if (target > text.get_last_line())
    target = text.get_last_line();
  if (target < m.end_line)
    target = m.end_line;
  text.scroll_to_line(target - visible);
}
