// Storage side of the scrollback: appending text into pooled master chunks, splitting it into
// display lines, word wrap by pixels, re-wrap and clear.
#include "text/text_buffer.h"

#include <cstdlib>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "drawing/glyph_font.h"
#include "support/bulk_allocate.h"
#include "support/log.h"
#include "support/out_of_memory.h"

namespace {

// Chunk records are shared by every text control; the pool is tiny to lock and keeps two
// controls on different threads (tests, tools) from corrupting each other's records.
std::mutex pool_mutex;
vesk_textctrl_chunk *free_chunks = nullptr;

// Up to `count` records linked through next, taken under one lock: a flood makes a record for
// every colour run, and a lock for each showed in its profile.
vesk_textctrl_chunk *take_chunks(int count) {
  std::lock_guard<std::mutex> guard(pool_mutex);
  vesk_textctrl_chunk *head = nullptr;
  for (int i = 0; i < count; i++) {
    if (!free_chunks)
      free_chunks = static_cast<vesk_textctrl_chunk *>(vesk_bulk_allocate(
          (int)sizeof(vesk_textctrl_chunk), "class vesk_textctrl_chunk", vesk_text_buffer::chunk_block_bytes));
    vesk_textctrl_chunk *chunk = free_chunks;
    free_chunks = static_cast<vesk_textctrl_chunk *>(vesk_bulk_next(chunk));
    chunk->next = head;
    head = chunk;
  }
  return head;
}

// Gives a whole chain (linked through next) back to the pool.
void release_chunks(vesk_textctrl_chunk *head) {
  if (!head)
    return;
  vesk_textctrl_chunk *tail = head;
  while (tail->next)
    tail = tail->next;
  std::lock_guard<std::mutex> guard(pool_mutex);
  tail->next = free_chunks;
  free_chunks = head;
}

// Windows-1252 / ISO 8859-1 letters and signs folded to one ASCII byte, for 0x80 to 0xFF.
const char high_bytes[129] = "E 'f\"-tt^%S<O Z "
                             " ''\"\"*--~ s>o zY"
                             " !cLoY|S-Ca<!-R-"
                             "ox23'uP..1o>   ?"
                             "AAAAAAACEEEEIIII"
                             "DNOOOOOxOUUUUYPS"
                             "aaaaaaaceeeeiiii"
                             "onooooo/ouuuuypy";

enum { plain_byte = 0, tab_byte = 1, line_end_byte = 2, high_byte = 3 };

struct byte_classes {
  unsigned char of[256];
  byte_classes() {
    for (int c = 0; c < 256; c++)
      of[c] = c >= 128 ? high_byte : plain_byte;
    of[(unsigned char)'\t'] = tab_byte;
    of[(unsigned char)'\n'] = line_end_byte;
    of[(unsigned char)'\r'] = line_end_byte;
  }
};
const byte_classes classes;

const int32_t widest_line = 1 << 30; // widths saturate here instead of overflowing

void advance_column(int &column, unsigned char c) {
  if (c == '\t')
    column = (column / 8) * 8 + 8;
  else if (c == '\n' || c == '\r')
    column = 0;
  else
    column++;
}

// Copies bytes from p on (at most n) to dst until one needs more than a copy: tab, newline,
// carriage return or a byte above 127. Returns how many were copied; sixteen at a time where
// the processor allows.
int copy_plain(char *dst, const unsigned char *p, int n) {
  int i = 0;
#ifdef __SSE2__
  const __m128i tab = _mm_set1_epi8('\t'), newline = _mm_set1_epi8('\n'), ret = _mm_set1_epi8('\r');
  for (; i < n && n >= 16; i += 16) {
    // The last block is the sixteen bytes that end at n; the bits of those before i were seen.
    int at = i + 16 <= n ? i : n - 16, seen = i - at;
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + at));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + at), v); // within the n bytes dst has room for
    __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, tab), _mm_cmpeq_epi8(v, newline)),
                               _mm_or_si128(_mm_cmpeq_epi8(v, ret), v)); // v: the top bit of bytes > 127
    unsigned mask = (unsigned)_mm_movemask_epi8(hit) >> seen;
    if (mask)
      return i + __builtin_ctz(mask);
  }
  if (n >= 16)
    return n;
#endif
  for (; i < n && classes.of[p[i]] == plain_byte; i++)
    dst[i] = (char)p[i];
  return i;
}

bool printable_or_newline(unsigned char c) { return (c >= 32 && c <= 126) || c == '\n'; }

// How many bytes from p on (at most n) are stored as they are: all but tabs and bytes above 127.
// *printable tells whether each of them is 32 to 126 or a newline, so that the line pieces cut
// from them need no second look to be measured with a fixed-pitch font.
int unchanged_span(const unsigned char *p, int n, bool *printable) {
  int i = 0;
  unsigned odd = 0; // not 0 once a control byte (other than a newline) or 127 was seen
#ifdef __SSE2__
  const __m128i tab = _mm_set1_epi8('\t'), newline = _mm_set1_epi8('\n');
  const __m128i low = _mm_set1_epi8(32), del = _mm_set1_epi8(127);
  for (; i < n && n >= 16; i += 16) {
    int at = i + 16 <= n ? i : n - 16, seen = i - at; // as in copy_plain
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + at));
    unsigned mask = (unsigned)_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, tab), v)) >> seen; // v: bytes > 127
    __m128i control = _mm_andnot_si128(_mm_cmpeq_epi8(v, newline), _mm_cmplt_epi8(v, low));
    unsigned block_odd = (unsigned)_mm_movemask_epi8(_mm_or_si128(control, _mm_cmpeq_epi8(v, del))) >> seen;
    if (mask) {
      int stop = __builtin_ctz(mask);
      odd |= block_odd & ((1u << stop) - 1);
      *printable = odd == 0;
      return i + stop;
    }
    odd |= block_odd;
  }
  if (n >= 16) {
    *printable = odd == 0;
    return n;
  }
#endif
  for (; i < n && p[i] != '\t' && p[i] < 128; i++)
    odd |= !printable_or_newline(p[i]);
  *printable = odd == 0;
  return i;
}

// Sum of the byte widths, four accumulators so the additions do not wait on each other.
int64_t width_of(const int *widths, const unsigned char *s, int n) {
  int64_t a = 0, b = 0, c = 0, d = 0;
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    a += widths[s[i]];
    b += widths[s[i + 1]];
    c += widths[s[i + 2]];
    d += widths[s[i + 3]];
  }
  for (; i < n; i++)
    a += widths[s[i]];
  return a + b + c + d;
}

// True when every byte is 32 to 126: with a fixed-pitch font their widths are all the same.
bool all_printable(const unsigned char *s, int n) {
  int i = 0;
#ifdef __SSE2__
  const __m128i low = _mm_set1_epi8(32), del = _mm_set1_epi8(127);
  for (; i < n && n >= 16; i += 16) {
    // The last block is the sixteen bytes that end at n (those seen twice passed already).
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + (i + 16 <= n ? i : n - 16)));
    __m128i other = _mm_or_si128(_mm_cmplt_epi8(v, low), _mm_cmpeq_epi8(v, del)); // signed: > 127 too
    if (_mm_movemask_epi8(other))
      return false;
  }
  if (n >= 16)
    return true;
#endif
  for (; i < n; i++)
    if (s[i] < 32 || s[i] > 126)
      return false;
  return true;
}

// The width every one of n bytes has: `uniform` (the common width of 32 to 126 in a fixed-pitch
// font, else 0) when they are all 32 to 126 (`printable`: the caller knows they are), else 0.
int uniform_width_of(int uniform, const unsigned char *s, int n, bool printable = false) {
  return uniform > 0 && (printable || all_printable(s, n)) ? uniform : 0;
}

// Width of n bytes that all have the width `same` (from uniform_width_of), or by the table.
int64_t measured_width(const int *widths, int same, const unsigned char *s, int n) {
  return same > 0 ? (int64_t)n * same : width_of(widths, s, n);
}

// Width of n bytes; `uniform` is the common width of 32 to 126 in a fixed-pitch font, else 0.
int64_t piece_width(const int *widths, int uniform, const unsigned char *s, int n) {
  return measured_width(widths, uniform_width_of(uniform, s, n), s, n);
}

// Starting from a width `sum` below `limit`: the index of the first byte that makes the sum
// reach the limit (n when none does), and in *before the sum without that byte (or the total).
// `uniform` is the width of every one of the n bytes when the caller knows it, else 0.
int find_overflow(const int *widths, int uniform, const unsigned char *s, int n, int64_t sum, int64_t limit,
                  int64_t *before) {
  if (uniform > 0) {
    // Most pieces fit: no division for them (one per line showed in a flood's profile).
    if ((int64_t)n * uniform < limit - sum) {
      *before = sum + (int64_t)n * uniform;
      return n;
    }
    int64_t reach = (limit - sum + uniform - 1) / uniform; // bytes until the limit is reached
    if (reach <= n) {
      *before = sum + (reach - 1) * uniform;
      return (int)(reach - 1);
    }
    *before = sum + (int64_t)n * uniform;
    return n;
  }
  for (int j = 0; j < n; j++) {
    int w = widths[s[j]];
    if (sum + w >= limit) {
      *before = sum;
      return j;
    }
    sum += w;
  }
  *before = sum;
  return n;
}

// The first line-table page comes from malloc, so a small display never holds a 2 MB mapping of
// lines; later pages come in pairs from one 2 MB mapping, like the big text blocks.
const size_t line_page_bytes = sizeof(vesk_textctrl_line) * vesk_text_buffer::line_table_step;
static_assert(vesk_text_buffer::piece_limit < 65536, "line offsets are 16 bits");
static_assert(2 * sizeof(vesk_textctrl_line) * vesk_text_buffer::line_table_step == 2 * 1024 * 1024,
              "two line pages fill one mapping");

} // namespace

unsigned char vesk_textctrl_replacement(unsigned char c) { return c >= 128 ? (unsigned char)high_bytes[c - 128] : c; }

vesk_text_buffer::vesk_text_buffer() {
  for (int &w : byte_widths)
    w = 0;
  ensure_capacity(0);
  initialized_lines = 1;
  *record(0) = vesk_textctrl_line{};
}

vesk_text_buffer::~vesk_text_buffer() {
  release_chunks(master_head);
  release_chunks(spare_chunks);
  for (size_t i = 0; i < pages.size(); i++) {
    const size_t kind = i + (size_t)pages_dropped;
    if (kind == 0)
      std::free(pages[i]);
    else if (kind % 2 == 1) // owns the mapping it shares with the page after it
      vesk_text_unmap_block(pages[i], 2 * line_page_bytes);
    else if (i == 0) // its owner left before it
      vesk_text_unmap_block(pages[i] - line_table_step, 2 * line_page_bytes);
  }
}

// ---- appending ----

void vesk_text_buffer::append(const char *text) {
  if (!text)
    return;
  store_text(reinterpret_cast<const unsigned char *>(text), (int64_t)std::strlen(text), true);
}

void vesk_text_buffer::append_bytes(const char *text, int64_t length) {
  if (!text || length <= 0)
    return;
  store_text(reinterpret_cast<const unsigned char *>(text), length, false);
}

bool vesk_text_buffer::drop_leading_newlines(const unsigned char *&p, const unsigned char *end) {
  // Only the first append after construction or clear loses its leading newlines; a later
  // newline is a blank line the writer meant.
  if (at_start) {
    at_start = false;
    while (p < end && *p == '\n')
      p++;
  }
  return p < end;
}

void vesk_text_buffer::store_text(const unsigned char *p, int64_t length, bool cut) {
  const unsigned char *end = p + length;
  if (!drop_leading_newlines(p, end))
    return;
  std::lock_guard<std::mutex> guard(mutex);
  copy_text(p, end - p, cut);
}

void vesk_text_buffer::append_stable(const char *text, int64_t length) {
  if (!text || length <= 0)
    return;
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text), *end = p + length;
  if (!drop_leading_newlines(p, end))
    return;
  std::lock_guard<std::mutex> guard(mutex);
  if (end - p == 1 && *p == '\n' && end_chunk_with_newline())
    return;
  while (p < end) {
    int64_t left = end - p;
    bool printable;
    int n = unchanged_span(p, left < piece_limit ? (int)left : piece_limit, &printable);
    if (n == 0) {
      // A tab or a byte above 127 needs a changed copy. The rest of its line is copied with it:
      // going to and fro between borrowed and copied bytes at every tab would cost a chunk
      // record and a line piece each time, more than the copy; at a line end a piece ends anyway.
      const void *line_end = std::memchr(p, '\n', (size_t)(end - p));
      const unsigned char *stop = line_end ? static_cast<const unsigned char *>(line_end) + 1 : end;
      copy_text(p, stop - p, false);
      p = stop;
      continue;
    }
    add_borrowed(reinterpret_cast<const char *>(p), n, printable);
    // Only the column's tab stop matters: it counts from the last line end.
    const void *line_end = memrchr(p, '\n', (size_t)n);
    const unsigned char *after = line_end ? static_cast<const unsigned char *>(line_end) + 1 : p;
    if (const void *r = memrchr(after, '\r', (size_t)(p + n - after)))
      after = static_cast<const unsigned char *>(r) + 1;
    column = after > p ? (int)(p + n - after) : column + n;
    if (column > (1 << 30))
      column -= 1 << 30;
    p += n;
  }
}

bool vesk_text_buffer::end_chunk_with_newline() {
  vesk_textctrl_chunk *chunk = master_tail;
  if (!chunk || chunk->newline_after || chunk->length == 0)
    return false;
  chunk->newline_after = 1;
  text_bytes++;
  column = 0;
  end_line();
  return true;
}

bool vesk_text_buffer::tail_grows_at(const char *at, bool borrowed) const {
  const vesk_textctrl_chunk *chunk = master_tail;
  return chunk && chunk->borrowed == borrowed && !chunk->newline_after && chunk->length < piece_limit &&
         chunk->text + chunk->length == at && chunk->red == (uint8_t)foreground.red &&
         chunk->green == (uint8_t)foreground.green && chunk->blue == (uint8_t)foreground.blue;
}

void vesk_text_buffer::add_borrowed(const char *text, int n, bool printable) {
  while (n > 0) {
    vesk_textctrl_chunk *chunk = master_tail;
    int from, k = n;
    if (tail_grows_at(text, true)) {
      from = chunk->length;
    } else {
      chunk = start_chunk(const_cast<char *>(text), true);
      from = 0;
    }
    if (k > piece_limit - from)
      k = piece_limit - from;
    chunk->length += k;
    text_bytes += k;
    split_into_lines(chunk, from, from + k, printable);
    text += k;
    n -= k;
  }
}

void vesk_text_buffer::copy_text(const unsigned char *p, int64_t length, bool cut) {
  const unsigned char *end = p + length;
  int stored = 0; // bytes this call stored (the cut counts them)
  int blanks = 0; // blanks of a tab still to store
  while (p < end || blanks > 0) {
    if (cut && stored >= piece_limit) {
      // Dropped, but the column still moves, as if the text had been shown.
      for (; p < end; p++)
        advance_column(column, *p);
      break;
    }
    int64_t wanted = (int64_t)blanks + (end - p) + 8;
    int need = wanted < piece_limit ? (int)wanted : piece_limit;
    vesk_textctrl_chunk *chunk = master_tail;
    int from;
    int space;
    char *start;
    if (text.room() > 0 && tail_grows_at(text.tail(), false)) {
      // Same colour right behind the last chunk: it simply grows, which keeps chunk records few.
      from = chunk->length;
      start = text.tail();
      space = text.room();
      if (space > piece_limit - chunk->length)
        space = piece_limit - chunk->length;
    } else {
      int room = text.room();
      if (room >= need || room >= 64) {
        start = text.tail();
        space = room < piece_limit ? room : piece_limit;
      } else {
        start = text.reserve(need);
        space = text.room() < piece_limit ? text.room() : piece_limit;
      }
      chunk = start_chunk(start, false);
      from = 0;
    }
    if (cut && space > piece_limit - stored)
      space = piece_limit - stored;

    char *d = start;
    char *d_end = start + space;
    while (d < d_end) {
      if (blanks > 0) {
        int k = blanks < d_end - d ? blanks : (int)(d_end - d);
        std::memset(d, ' ', (size_t)k);
        d += k;
        blanks -= k;
        continue;
      }
      if (p == end)
        break;
      int64_t available = end - p < d_end - d ? end - p : d_end - d;
      int k = copy_plain(d, p, (int)available);
      if (k > 0) {
        d += k;
        p += k;
        column += k;
        if (column > (1 << 30))
          column -= 1 << 30; // keeps the tab stops; only column mod 8 matters on endless lines
        continue;
      }
      unsigned char c = *p++;
      switch (classes.of[c]) {
      case plain_byte:
        *d++ = (char)c;
        column++;
        break;
      case tab_byte: {
        int next = (column / 8) * 8 + 8;
        blanks = next - column;
        column = next;
        break;
      }
      case line_end_byte:
        *d++ = (char)c;
        column = 0;
        break;
      default:
        *d++ = high_bytes[c - 128];
        column++;
        break;
      }
    }
    int written = (int)(d - start);
    text.commit(written);
    chunk->length += written;
    stored += written;
    text_bytes += written;
    split_into_lines(chunk, from, from + written, false);
  }
}

void vesk_text_buffer::split_into_lines(vesk_textctrl_chunk *chunk, int from, int to, bool printable) {
  const char *s = chunk->text;
  int i = from;
  while (i < to) {
    const char *newline = static_cast<const char *>(std::memchr(s + i, '\n', (size_t)(to - i)));
    if (!newline) {
      add_piece(chunk, i, to - i, printable);
      return;
    }
    int e = (int)(newline - s);
    if (e > i)
      add_piece(chunk, i, e - i, printable);
    end_line();
    i = e + 1;
  }
}

// The first byte of a line that did not fit, and the line's width before it.
struct vesk_text_buffer::break_stop {
  const vesk_textctrl_chunk *chunk;
  int offset;
  int position;
  int64_t sum;
};
// Just after the last blank (of the bytes that fitted), when there is one.
struct vesk_text_buffer::break_blank {
  bool found;
  const vesk_textctrl_chunk *chunk;
  int offset;
  int position;
};

void vesk_text_buffer::add_piece(vesk_textctrl_chunk *chunk, int start, int count, bool printable) {
  vesk_textctrl_line *line = record(last_line);
  const unsigned char *s = reinterpret_cast<const unsigned char *>(chunk->text) + start;
  // With a fixed-pitch font a piece of bytes 32 to 126 is measured by multiplying; it is looked
  // at once here (or not at all when the writer knows).
  const int uniform = uniform_width_of(uniform_width, s, count, printable);
  if (line->length == 0) {
    line->first = chunk;
    line->offset = (uint16_t)start;
  }
  const int before = line->length;
  const bool wrapping = word_wrap && client_width > 0;
  const int64_t limit = client_width;
  int64_t sum = open_width;
  int overflow_at = -1;
  int64_t stop_sum = 0;
  if (wrapping && sum < limit) {
    // Find where the line reaches the width, then total the rest.
    int64_t before_overflow;
    int j = find_overflow(byte_widths, uniform, s, count, sum, limit, &before_overflow);
    if (j < count) {
      overflow_at = j;
      stop_sum = before_overflow;
      sum = before_overflow + measured_width(byte_widths, uniform, s + j, count - j);
    } else {
      sum = before_overflow;
    }
  } else {
    sum += measured_width(byte_widths, uniform, s, count);
  }
  line->length += count;
  open_width = sum < widest_line ? sum : widest_line;
  if (!wrapping || open_width < limit)
    return;

  if (overflow_at >= 0) {
    // The line fitted before this piece, so the byte that did not fit is in it.
    break_stop stop{chunk, start + overflow_at, before + overflow_at, stop_sum};
    break_blank blank{false, nullptr, 0, 0};
    if (const void *b = memrchr(s, ' ', (size_t)overflow_at)) {
      int at = (int)(static_cast<const unsigned char *>(b) - s);
      blank = break_blank{true, chunk, start + at + 1, before + at + 1};
    } else if (before > 0) {
      vesk_textctrl_line earlier{line->first, before, line->offset, 0};
      int position = 0;
      for_each_piece(earlier, [&](const char *t, int n, const vesk_textctrl_chunk &c) {
        if (const void *b = memrchr(t, ' ', (size_t)n)) {
          int at = (int)(static_cast<const char *>(b) - t);
          blank = break_blank{true, &c, (int)(t - c.text) + at + 1, position + at + 1};
        }
        position += n;
      });
    }
    if (!finish_break(stop, blank))
      return;
  }
  while (open_width >= limit && calc_break_position(last_line)) {
  }
}

void vesk_text_buffer::end_line() {
  record(last_line)->ended = 1;
  ended_lines++;
  new_line();
}

void vesk_text_buffer::new_line() {
  if ((int64_t)last_line + 1 + line_base >= (int64_t)pages.size() * line_table_step)
    ensure_capacity(last_line + 1);
  last_line++;
  *record(last_line) = vesk_textctrl_line{};
  open_width = 0;
  if (initialized_lines <= last_line)
    initialized_lines = last_line + 1;
  if (!locked && !top_anchored) {
    view_position = last_line;
    // The display's copy follows too, so a scroll command while following starts from the end
    // rather than from where the view was when it last scrolled.
    if (following)
      scroll_position = last_line;
  }
}

bool vesk_text_buffer::calc_break_position(int index) {
  // Only the line being filled can break: the lines after it would have to move otherwise.
  if (index != last_line || client_width <= 0)
    return false;
  const vesk_textctrl_line *line = record(index);
  const int64_t limit = client_width;

  // Walk the line's bytes adding widths until the sum reaches the width; remember the last
  // blank that fitted (stored text holds no tabs: they became blanks on the way in).
  const vesk_textctrl_chunk *chunk = line->first;
  int offset = line->offset;
  int remaining = line->length;
  int64_t sum = 0;
  int position = 0; // bytes of the line before `offset` in `chunk`
  break_blank blank{false, nullptr, 0, 0};
  while (remaining > 0 && chunk) {
    int available = chunk->length - offset;
    if (available <= 0) {
      chunk = chunk->next;
      offset = 0;
      continue;
    }
    int k = available < remaining ? available : remaining;
    const unsigned char *s = reinterpret_cast<const unsigned char *>(chunk->text) + offset;
    int64_t before;
    int j = find_overflow(byte_widths, uniform_width_of(uniform_width, s, k), s, k, sum, limit, &before);
    if (const void *b = memrchr(s, ' ', (size_t)j)) {
      int at = (int)(static_cast<const unsigned char *>(b) - s);
      blank = break_blank{true, chunk, offset + at + 1, position + at + 1};
    }
    if (j < k)
      return finish_break(break_stop{chunk, offset + j, position + j, before}, blank);
    sum = before;
    position += k;
    offset += k;
    remaining -= k;
  }
  return false;
}

bool vesk_text_buffer::finish_break(const break_stop &stop, const break_blank &blank) {
  vesk_textctrl_line *line = record(last_line);
  const vesk_textctrl_chunk *break_chunk;
  int break_offset, break_position;
  int64_t break_sum;
  if (blank.found) {
    break_chunk = blank.chunk;
    break_offset = blank.offset;
    break_position = blank.position;
    // Width up to the blank: what fitted less the word fragment after it.
    break_sum = stop.sum;
    vesk_textctrl_line fragment{const_cast<vesk_textctrl_chunk *>(blank.chunk), stop.position - blank.position,
                                (uint16_t)blank.offset, 0};
    for_each_piece(fragment, [&](const char *t, int n, const vesk_textctrl_chunk &) {
      break_sum -= piece_width(byte_widths, uniform_width, reinterpret_cast<const unsigned char *>(t), n);
    });
  } else if (stop.position > 0) {
    // The first byte that did not fit starts the next line.
    break_chunk = stop.chunk;
    break_offset = stop.offset;
    break_position = stop.position;
    break_sum = stop.sum;
  } else {
    return false; // the first byte alone is too wide: the line stays and is clipped
  }
  int rest_length = line->length - break_position;
  int64_t rest_width = open_width - break_sum;
  line->length = break_position;
  new_line();
  vesk_textctrl_line *next = record(last_line);
  next->first = const_cast<vesk_textctrl_chunk *>(break_chunk);
  next->offset = (uint16_t)break_offset;
  next->length = rest_length;
  open_width = rest_width < 0 ? 0 : rest_width;
  return true;
}

// ---- line table ----

void vesk_text_buffer::ensure_capacity(int index) {
  while ((int64_t)index + line_base >= (int64_t)pages.size() * line_table_step) {
    const size_t i = pages.size() + (size_t)pages_dropped;
    vesk_textctrl_line *page;
    if (i == 0) {
      page = static_cast<vesk_textctrl_line *>(std::malloc(line_page_bytes));
      if (!page) {
        log_message("Error in vesk_text_buffer::line_at(), malloc failed.  Failing and exiting.", VESK_LOG_ALLOC, 9);
        vesk_exit_out_of_memory();
      }
    } else if (i % 2 == 1) {
      page = static_cast<vesk_textctrl_line *>(vesk_text_map_block(2 * line_page_bytes));
    } else {
      page = pages.back() + line_table_step;
    }
    pages.push_back(page);
  }
}

vesk_textctrl_line *vesk_text_buffer::line_at(int index) {
  if (index < 0)
    index = 0;
  ensure_capacity(index);
  while (initialized_lines <= index)
    *record(initialized_lines++) = vesk_textctrl_line{};
  return record(index);
}

const vesk_textctrl_line *vesk_text_buffer::get_line(int index) const {
  if (index < 0 || index > last_line)
    return nullptr;
  return record(index);
}

int64_t vesk_text_buffer::line_width(int index) const {
  const vesk_textctrl_line *line = get_line(index);
  if (!line)
    return 0;
  int64_t width = 0;
  for_each_piece(*line, [&](const char *t, int n, const vesk_textctrl_chunk &) {
    width += piece_width(byte_widths, uniform_width, reinterpret_cast<const unsigned char *>(t), n);
  });
  return width;
}

bool vesk_text_buffer::line_text(int index, vesk_fixed_text &out) const {
  out.clear();
  const vesk_textctrl_line *line = get_line(index);
  if (!line)
    return false;
  for_each_piece(*line, [&](const char *t, int n, const vesk_textctrl_chunk &) { out.append(t, n); });
  return true;
}

int64_t vesk_text_buffer::line_table_bytes() const {
  int64_t bytes = 0;
  for (size_t i = 0; i < pages.size(); i++) {
    const size_t kind = i + (size_t)pages_dropped;
    if (kind == 0)
      bytes += (int64_t)line_page_bytes;
    else if (kind % 2 == 1 || i == 0) // a mapping of two pages
      bytes += 2 * (int64_t)line_page_bytes;
  }
  return bytes;
}

void vesk_text_buffer::drop_first_page() {
  const size_t kind = (size_t)pages_dropped;
  if (kind == 0)
    std::free(pages[0]);
  else if (kind % 2 == 0) // the second half of a mapping whose first half left already
    vesk_text_unmap_block(pages[0] - line_table_step, 2 * line_page_bytes);
  pages.erase(pages.begin());
  pages_dropped++;
  line_base -= line_table_step;
}

int vesk_text_buffer::drop_lines(int64_t count) {
  if (count <= 0)
    return 0;
  {
    std::lock_guard<std::mutex> guard(mutex);
    // The first display line after the count-th line end; the last line (open) always stays.
    int keep = 0;
    int64_t ends = 0;
    while (keep < last_line && ends < count) {
      if (record(keep)->ended)
        ends++;
      keep++;
    }
    if (keep == 0)
      return 0;
    vesk_textctrl_chunk *kept = nullptr;
    int kept_offset = 0;
    for (int i = keep; i <= last_line && !kept; i++)
      if (record(i)->first) {
        kept = record(i)->first;
        kept_offset = record(i)->offset;
      }
    // The chunks before the first one a kept line uses go back to the pool.
    vesk_textctrl_chunk *gone = master_head, *last_gone = nullptr;
    for (vesk_textctrl_chunk *c = master_head; c && c != kept; c = c->next) {
      text_bytes -= c->length + c->newline_after;
      chunk_count--;
      last_gone = c;
    }
    if (last_gone) {
      last_gone->next = nullptr;
      release_chunks(gone);
      master_head = kept;
      if (!kept)
        master_tail = nullptr;
    }
    head_offset = kept ? kept_offset : 0;
    front_drops++;
    // Copied text: the blocks before the one the first kept copy lies in.
    if (text.block_count() > 1) {
      const vesk_textctrl_chunk *copy = kept;
      while (copy && copy->borrowed)
        copy = copy->next;
      const vesk_text_arena::block *first_kept = copy ? text.block_of(copy->text) : text.last();
      if (first_kept)
        text.drop_front(first_kept);
    }
    last_line -= keep;
    initialized_lines -= keep;
    line_base += keep;
    dropped_lines += keep;
    ended_lines -= ends;
    while (line_base >= line_table_step)
      drop_first_page();

    // A reader's place moves with its lines; once they left, the oldest kept lines show.
    if (top_anchored) {
      view_position = view_position - keep > 0 ? view_position - keep : 0;
      scroll_position = scroll_position - keep > 0 ? scroll_position - keep : 0;
    } else {
      const int visible = get_visible_line_count();
      const int oldest = visible - 1 < last_line ? visible - 1 : last_line;
      view_position = view_position - keep > oldest ? view_position - keep : oldest;
      scroll_position = scroll_position - keep > oldest ? scroll_position - keep : oldest;
    }
    if (selection.active) {
      vesk_text_selection &s = selection;
      if (s.end_line - keep < 0) {
        s = vesk_text_selection{};
      } else {
        auto move = [keep](int &line, int &offset) {
          line -= keep;
          if (line < 0)
            line = offset = 0;
        };
        move(s.start_line, s.start_offset);
        move(s.end_line, s.end_offset);
        move(s.anchor_line, s.anchor_offset);
        move(s.current_line, s.current_offset);
      }
    }
    count = keep;
  }
  update_scrollbar();
  refresh_text();
  return (int)count;
}

int64_t vesk_text_buffer::heap_bytes() const {
  int64_t table = line_table_bytes();
  return text.heap_bytes() + table +
         (int64_t)pages.capacity() * (int64_t)sizeof(void *) + chunk_count * (int64_t)sizeof(vesk_textctrl_chunk);
}

// ---- colours, font, size ----

void vesk_text_buffer::set_colors(const vesk_color &fg, const vesk_color &bg) {
  foreground = fg;
  background = bg;
  base_background = bg;
}

void vesk_text_buffer::set_font(const vesk_glyph_font *f, bool compact_mode) {
  font = f;
  compact = compact_mode;
  measure_font();
  rewrap();
}

void vesk_text_buffer::measure_font() {
  if (!font)
    return;
  for (int c = 0; c < 256; c++)
    byte_widths[c] = font->glyph_width((unsigned char)c);
  int height = 0;
  font->get_glyph_size('f', nullptr, &height);
  line_height = height - (compact ? 1 : 0);
  glyph_reach = line_height;
  for (int c = 0; c < 256; c++)
    if (font->glyph_height((unsigned char)c) > glyph_reach)
      glyph_reach = font->glyph_height((unsigned char)c);
  note_uniform_width();
}

void vesk_text_buffer::note_uniform_width() {
  uniform_width = byte_widths[32];
  for (int c = 33; c <= 126; c++)
    if (byte_widths[c] != uniform_width)
      uniform_width = 0;
}

void vesk_text_buffer::set_metrics(const int widths[256], int height) {
  for (int c = 0; c < 256; c++)
    byte_widths[c] = widths[c] < 0 ? 0 : widths[c];
  line_height = height;
  glyph_reach = height;
  note_uniform_width();
  rewrap();
}

void vesk_text_buffer::get_font_metrics(int *max_width, int *height) const {
  if (max_width) {
    int widest = 0;
    for (int c = 32; c <= 126; c++)
      if (byte_widths[c] > widest)
        widest = byte_widths[c];
    *max_width = widest;
  }
  if (height)
    *height = line_height;
}

void vesk_text_buffer::on_size(int width, int height) {
  client_width = width;
  client_height = height;
  if (width != cached_width) {
    rewrap();
    cached_width = width;
  }
  refresh_text();
}

// ---- rewrap and clear ----

void vesk_text_buffer::reset_lines() {
  last_line = 0;
  line_base = 0;
  ended_lines = 0;
  dropped_lines = 0;
  layout_generation++;
  open_width = 0;
  view_position = 0;
  *record(0) = vesk_textctrl_line{};
}

void vesk_text_buffer::rewrap() {
  clear_selection();
  std::lock_guard<std::mutex> guard(mutex);
  reset_lines();
  for (vesk_textctrl_chunk *chunk = master_head; chunk; chunk = chunk->next) {
    // The head chunk's text before head_offset belonged to lines that left.
    split_into_lines(chunk, chunk == master_head ? head_offset : 0, chunk->length, false);
    if (chunk->newline_after)
      end_line();
  }
}

vesk_textctrl_chunk *vesk_text_buffer::start_chunk(char *text, bool borrowed) {
  vesk_textctrl_chunk *chunk = new_chunk();
  chunk->next = nullptr;
  chunk->text = text;
  chunk->length = 0;
  chunk->red = (uint8_t)foreground.red;
  chunk->green = (uint8_t)foreground.green;
  chunk->blue = (uint8_t)foreground.blue;
  chunk->borrowed = borrowed ? 1 : 0;
  chunk->newline_after = 0;
  if (master_tail)
    master_tail->next = chunk;
  else
    master_head = chunk;
  master_tail = chunk;
  chunk_count++;
  return chunk;
}

vesk_textctrl_chunk *vesk_text_buffer::new_chunk() {
  if (!spare_chunks)
    spare_chunks = take_chunks(spare_batch);
  vesk_textctrl_chunk *chunk = spare_chunks;
  spare_chunks = chunk->next;
  return chunk;
}

void vesk_text_buffer::clear() {
  clear_selection();
  std::lock_guard<std::mutex> guard(mutex);
  reset_lines();
  column = 0;
  at_start = true;
  release_chunks(master_head);
  master_head = master_tail = nullptr;
  head_offset = 0;
  chunk_count = 0;
  clear_count++;
  text.clear();
  text_bytes = 0;
}

// ---- selection ----

void vesk_text_buffer::clear_selection() {
  selection = vesk_text_selection{};
  refresh_text();
}

void vesk_text_buffer::set_selection(int start_line, int start_offset, int end_line, int end_offset) {
  selection.active = true;
  selection.start_line = start_line;
  selection.start_offset = start_offset;
  selection.end_line = end_line;
  selection.end_offset = end_offset;
  refresh_text();
}

void vesk_text_buffer::set_selection_state(const vesk_text_selection &state) {
  selection = state;
  refresh_text();
}

void vesk_text_buffer::refresh_text() {
  if (observer)
    observer->refresh_text();
}

void vesk_text_buffer::refresh_both() {
  if (observer) {
    observer->refresh_text();
    observer->refresh_display();
  }
}
