// Compact storage of the render list: run headers and text in one append-only arena.
#include "text/render_list.h"

#include <cstring>
#include <utility>

namespace {

const int64_t longest_run = 0xFFFFFFF0LL; // what the 32-bit length of a header can hold
const int whole_limit = 4096;               // texts up to this size are stored in one piece

unsigned char byte_of(int value) { return (unsigned char)(value < 0 ? 0 : value > 255 ? 255 : value); }

void write_length(unsigned char *header, uint32_t length) { std::memcpy(header, &length, 4); }

uint32_t read_length(const unsigned char *header) {
  uint32_t length;
  std::memcpy(&length, header, 4);
  return length;
}

} // namespace

const char *vesk_render_list::append(const char *text, int length, const text_attributes &attributes) {
  if (!text || length <= 0)
    return nullptr;
  if (open_header && open_length + length > longest_run)
    close_run();
  if (!open_header) {
    unsigned char *header = reinterpret_cast<unsigned char *>(store.reserve(header_size));
    write_length(header, 0);
    header[4] = (unsigned char)(attributes.color.red & 255);
    header[5] = (unsigned char)(attributes.color.green & 255);
    header[6] = (unsigned char)(attributes.color.blue & 255);
    header[7] = byte_of(attributes.style);
    header[8] = byte_of(attributes.color_code);
    store.commit(header_size);
    open_header = header;
    open_length = 0;
    runs++;
  }
  // A short text goes into one piece (at the cost of a little room left at a block's end), so
  // the text control can refer to it instead of keeping a copy of its own.
  if (length <= whole_limit && store.room() < length)
    store.reserve(length);
  const char *start = store.room() >= length ? store.tail() : nullptr;
  int left = length;
  while (left > 0) {
    int room = store.room();
    if (room < 1) {
      store.reserve(1);
      room = store.room();
    }
    int k = left < room ? left : room;
    std::memcpy(store.tail(), text, (size_t)k);
    store.commit(k);
    text += k;
    left -= k;
  }
  open_length += length;
  bytes += length;
  write_length(open_header, (uint32_t)open_length);
  return start;
}

void vesk_render_list::swap(vesk_render_list &other) {
  store.swap(other.store);
  std::swap(front_position, other.front_position);
  std::swap(front_remaining, other.front_remaining);
  std::swap(front_run, other.front_run);
  std::swap(cut, other.cut);
  std::swap(cut_at, other.cut_at);
  std::swap(cut_blocks, other.cut_blocks);
  std::swap(open_header, other.open_header);
  std::swap(open_length, other.open_length);
  std::swap(runs, other.runs);
  std::swap(bytes, other.bytes);
}

bool vesk_render_list::close_run() {
  if (!open_header)
    return false;
  open_header = nullptr;
  open_length = 0;
  return true;
}

void vesk_render_list::clear() {
  store.clear();
  front_position = 0;
  front_remaining = 0;
  cut = front_cut{};
  cut_at = cut_place{};
  cut_blocks = 0;
  open_header = nullptr;
  open_length = 0;
  runs = 0;
  bytes = 0;
}

vesk_render_list::reader::reader(const vesk_render_list &list)
    : list(list), block(list.store.first()), position(list.front_position), remaining(0),
      front_pending(list.front_remaining > 0) {}

bool vesk_render_list::reader::next_run(vesk_render_run *run) {
  const char *skipped;
  int n;
  while (next_piece(&skipped, &n)) {
  }
  if (front_pending) {
    front_pending = false;
    remaining = list.front_remaining;
    if (run) {
      *run = list.front_run;
      run->length = remaining;
    }
    return true;
  }
  while (block && position >= block->used) {
    block = block->next;
    position = 0;
  }
  if (!block)
    return false;
  const unsigned char *header = reinterpret_cast<const unsigned char *>(block->data() + position);
  position += header_size;
  remaining = read_length(header);
  if (run) {
    run->color = vesk_color(header[4], header[5], header[6]);
    run->style = header[7];
    run->color_code = header[8];
    run->length = remaining;
  }
  return true;
}

bool vesk_render_list::reader::next_piece(const char **text, int *length) {
  if (remaining <= 0)
    return false;
  while (block && position >= block->used) {
    block = block->next;
    position = 0;
  }
  if (!block) { // cannot happen while headers and text agree; stop rather than read past
    remaining = 0;
    return false;
  }
  int available = block->used - position;
  int k = remaining < available ? (int)remaining : available;
  *text = block->data() + position;
  *length = k;
  position += k;
  remaining -= k;
  return true;
}

const vesk_render_list::front_cut &vesk_render_list::find_front_cut() {
  if (store.block_count() == cut_blocks)
    return cut;
  cut_blocks = store.block_count();
  cut = front_cut{};
  cut_at = cut_place{};
  const vesk_text_arena::block *first = store.first();
  reader r(*this);
  vesk_render_run run;
  int64_t line_ends = 0, bytes_before = 0;
  int headers = 0;
  bool first_run = true;
  while (r.next_run(&run)) {
    // The run's header: where next_run read it (the front run of a dropped list has none here).
    const unsigned char *header = nullptr;
    if (!(first_run && front_remaining > 0)) {
      header = reinterpret_cast<const unsigned char *>(r.block->data() + r.position - header_size);
      headers++;
    }
    first_run = false;
    int64_t consumed = 0;
    const char *piece;
    int n;
    while (r.next_piece(&piece, &n)) {
      if (r.block != first) {
        if (const void *end = std::memchr(piece, '\n', (size_t)n)) {
          const int k = (int)(static_cast<const char *>(end) - piece) + 1;
          cut.found = true;
          cut.line_ends = line_ends + 1;
          cut_at.block = r.block;
          cut_at.position = (int)(piece - r.block->data()) + k;
          cut_at.run_header = header;
          cut_at.run_consumed = consumed + k;
          cut_at.bytes = bytes_before + k;
          cut_at.runs = headers;
          return cut;
        }
      }
      for (const char *p = piece; (p = static_cast<const char *>(std::memchr(p, '\n', (size_t)(piece + n - p))));
           p++)
        line_ends++;
      consumed += n;
      bytes_before += n;
    }
  }
  return cut;
}

bool vesk_render_list::drop_front() {
  find_front_cut();
  if (!cut.found)
    return false;
  // The rest of the run the cut lies in: its length now (an open run has grown since the look).
  const int64_t run_length = cut_at.run_header ? read_length(cut_at.run_header) : front_remaining;
  vesk_render_run rest;
  if (cut_at.run_header) {
    rest.color = vesk_color(cut_at.run_header[4], cut_at.run_header[5], cut_at.run_header[6]);
    rest.style = cut_at.run_header[7];
    rest.color_code = cut_at.run_header[8];
  } else {
    rest = front_run;
  }
  // The open run's header may leave with the block it lies in: the next text starts a new run.
  if (open_header && open_header == cut_at.run_header)
    close_run();
  front_run = rest;
  front_remaining = run_length - cut_at.run_consumed;
  front_position = cut_at.position;
  bytes -= cut_at.bytes;
  runs -= cut_at.runs - (cut_at.run_header ? 1 : 0); // the cut run goes on
  store.drop_front(cut_at.block);
  cut = front_cut{};
  cut_at = cut_place{};
  cut_blocks = -1;
  return true;
}
