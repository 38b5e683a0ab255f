// The scrollback's master text read by offset, through an index of chunk starts that grows with
// the new chunks only, so reading never copies the whole scrollback.
#include "text/text_reader.h"

#include <algorithm>

void vesk_text_reader::drop_front() {
  front_drops = buffer.get_front_drops();
  const vesk_textctrl_chunk *head = buffer.get_master_list();
  // The chunks that left are no longer read, only compared with: the kept head among the entries.
  size_t kept = 0;
  while (kept < index.size() && index[kept].chunk != head)
    kept++;
  if (!head || kept == index.size()) {
    dropped_characters += index.empty() ? 0 : index.back().start + span(index.back());
    index.clear();
    return;
  }
  // The head's text before the head offset belonged to lines that left: offset 0 is just after it.
  const int64_t shift = index[kept].start + buffer.get_head_offset();
  index.erase(index.begin(), index.begin() + (long)kept);
  for (entry &e : index)
    e.start -= shift;
  dropped_characters += shift;
}

void vesk_text_reader::sync() {
  if (buffer.get_front_drops() != front_drops && buffer.get_clear_count() == clears)
    drop_front();
  front_drops = buffer.get_front_drops();
  const vesk_textctrl_chunk *head = buffer.get_master_list();
  // Cleared (or replaced) since the last look: start over.
  if (!head || index.empty() || buffer.get_clear_count() != clears) {
    index.clear();
    clears = buffer.get_clear_count();
    if (!head)
      return;
  }
  const vesk_textctrl_chunk *chunk;
  int64_t start;
  if (index.empty()) {
    chunk = head;
    start = -buffer.get_head_offset();
  } else {
    const entry &last = index.back();
    chunk = last.chunk->next;
    start = last.start + span(last);
  }
  for (; chunk; chunk = chunk->next) {
    index.push_back(entry{chunk, start});
    start += chunk->length + (chunk->newline_after ? 1 : 0);
  }
}

size_t vesk_text_reader::find(int64_t offset) const {
  auto it = std::upper_bound(index.begin(), index.end(), offset,
                             [](int64_t value, const entry &e) { return value < e.start; });
  return it == index.begin() ? 0 : (size_t)(it - index.begin() - 1);
}

int64_t vesk_text_reader::length() {
  std::lock_guard<std::mutex> guard(buffer.text_mutex());
  sync();
  if (index.empty())
    return 0;
  return index.back().start + span(index.back());
}

void vesk_text_reader::read(int64_t start, int64_t end, std::string &out, int64_t limit) {
  out.clear();
  std::lock_guard<std::mutex> guard(buffer.text_mutex());
  sync();
  if (index.empty() || start < 0)
    start = start < 0 ? 0 : start;
  if (index.empty())
    return;
  const int64_t total = index.back().start + span(index.back());
  if (end < 0 || end > total)
    end = total;
  if (end - start > limit)
    end = start + limit;
  if (start >= end)
    return;
  out.reserve((size_t)(end - start));
  for (size_t i = find(start); i < index.size() && index[i].start < end; i++) {
    const entry &e = index[i];
    int64_t from = std::max(start, e.start) - e.start;
    int64_t to = std::min(end, e.start + e.chunk->length) - e.start;
    for (int64_t k = from; k < to; k++) {
      char c = e.chunk->text[k];
      out.push_back(c == '\r' ? ' ' : c);
    }
    if (e.chunk->newline_after && e.start + e.chunk->length >= start && e.start + e.chunk->length < end)
      out.push_back('\n');
  }
}

int64_t vesk_text_reader::dropped() {
  std::lock_guard<std::mutex> guard(buffer.text_mutex());
  sync();
  return dropped_characters;
}

int vesk_text_reader::char_at(int64_t offset) {
  std::string one;
  read(offset, offset + 1, one);
  return one.empty() ? -1 : (unsigned char)one[0];
}

void vesk_text_reader::line_bounds(int64_t offset, int64_t *start, int64_t *end, int64_t reach) {
  const int64_t total = length();
  if (offset > total)
    offset = total;
  if (offset < 0)
    offset = 0;
  // Read a window around the offset and look for the newlines in it.
  const int64_t from = std::max<int64_t>(0, offset - reach);
  std::string around;
  read(from, offset + reach, around, 2 * reach + 1);
  const int64_t at = offset - from;
  int64_t s = at;
  while (s > 0 && around[(size_t)s - 1] != '\n')
    s--;
  int64_t e = at;
  while (e < (int64_t)around.size() && around[(size_t)e] != '\n')
    e++;
  *start = from + s;
  *end = from + e;
}
