// Blocks of the scrollback's text stores: small ones from malloc, 2 MB ones mapped on 2 MB
// boundaries.
#include "text/text_arena.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "support/log.h"
#include "support/out_of_memory.h"

namespace {

const size_t huge_page = 2 * 1024 * 1024;
// Atomic because every arena in the process adds to and subtracts from this one counter.
std::atomic<int64_t> mapped_bytes{0};

} // namespace

void *vesk_text_map_block(size_t bytes) {
  // Rounds up to whole 2 MB: 3 MB becomes 4 MB, mapped as a 6 MB span before trimming.
  bytes = (bytes + huge_page - 1) / huge_page * huge_page;
  // Map one huge page more than needed and trim both ends to reach a 2 MB boundary.
  size_t span = bytes + huge_page;
  void *raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) {
    log_message("Error in vesk_text_map_block(), mmap failed.  Failing and exiting.", VESK_LOG_ALLOC, 9);
    vesk_exit_out_of_memory();
  }
  uintptr_t start = (uintptr_t)raw;
  uintptr_t aligned = (start + huge_page - 1) & ~(uintptr_t)(huge_page - 1);
  // Unmaps the part before the first 2 MB boundary, then the part after the block's end.
  if (aligned > start)
    munmap(raw, aligned - start);
  uintptr_t end = start + span, used_end = aligned + bytes;
  if (end > used_end)
    munmap((void *)used_end, end - used_end);
  mapped_bytes += (int64_t)bytes;
  return (void *)aligned;
}

void vesk_text_unmap_block(void *block, size_t bytes) {
  if (!block)
    return;
  // Rounded the same way as when mapping, so the counter returns to where it was.
  bytes = (bytes + huge_page - 1) / huge_page * huge_page;
  munmap(block, bytes);
  mapped_bytes -= (int64_t)bytes;
}

int64_t vesk_text_mapped_bytes() { return mapped_bytes; }

void vesk_text_arena::free_block(block *b) {
  if (b->mapped) {
    // A mapped block's header lies inside its mapping, so heap drops by the whole mapping.
    heap -= largest_block;
    vesk_text_unmap_block(b, (size_t)largest_block);
  } else {
    heap -= (int64_t)sizeof(block) + b->size;
    std::free(b);
  }
  blocks--;
}

void vesk_text_arena::clear() {
  for (block *b = head; b;) {
    block *next = b->next;
    free_block(b);
    b = next;
  }
  head = tail_block = nullptr;
  next_size = first_block;
  heap = 0;
  blocks = 0;
}

const vesk_text_arena::block *vesk_text_arena::block_of(const void *p) const {
  const char *c = static_cast<const char *>(p);
  for (const block *b = head; b; b = b->next)
    if (c >= b->data() && c < b->data() + b->size)
      return b;
  return nullptr;
}

void vesk_text_arena::drop_front(const block *keep) {
  bool found = false;
  // A block that is not in this list leaves everything as it was. keep itself stays, so tail_block
  // stays valid.
  for (const block *b = head; b && !found; b = b->next)
    found = b == keep;
  if (!found)
    return;
  while (head != keep) {
    block *b = head;
    head = b->next;
    free_block(b);
  }
}

void vesk_text_arena::swap(vesk_text_arena &other) {
  std::swap(head, other.head);
  std::swap(tail_block, other.tail_block);
  std::swap(next_size, other.next_size);
  std::swap(heap, other.heap);
  std::swap(blocks, other.blocks);
}

void vesk_text_arena::open_block(int n) {
  block *b;
  // Mapped blocks are used once growth reaches 2 MB and the request fits one. A larger request
  // takes the malloc path below.
  if (next_size >= largest_block && n <= largest_block - (int)sizeof(block)) {
    b = static_cast<block *>(vesk_text_map_block((size_t)largest_block));
    b->size = largest_block - (int)sizeof(block);
    b->mapped = true;
    heap += largest_block;
  } else {
    int size = next_size;
    // Doubles until n fits: with next_size at 16 KB, a 100 KB request gets 128 KB.
    while (size < n)
      size *= 2;
    // 16, 64 and 256 KB from malloc, then the mapped blocks.
    if (next_size < largest_block)
      next_size = next_size >= 256 * 1024 ? largest_block : next_size * 4;
    b = static_cast<block *>(std::malloc(sizeof(block) + (size_t)size));
    if (!b) {
      log_message("Error in vesk_text_arena::open_block(), malloc failed.  Failing and exiting.", VESK_LOG_ALLOC, 9);
      vesk_exit_out_of_memory();
    }
    b->size = size;
    b->mapped = false;
    heap += (int64_t)sizeof(block) + size;
  }
  b->next = nullptr;
  b->used = 0;
  blocks++;
  if (tail_block)
    tail_block->next = b;
  else
    head = b;
  tail_block = b;
}
