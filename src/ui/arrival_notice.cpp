// Pacing and shaping of the notices of arrived game text (see arrival_notice.h).
#include "ui/arrival_notice.h"

#include <algorithm>

bool vesk_arrival_notice::due(int64_t now_ms, int64_t length, int64_t *from, int64_t *to, int64_t *wait_ms) {
  *wait_ms = 0;
  if (length < told) {
    told = 0;
    skip_count = 0;
  }
  if (length == told)
    return false;
  if (now_ms - last_ms < min_gap_ms) {
    *wait_ms = min_gap_ms - (now_ms - last_ms);
    return false;
  }
  *from = length - told > max_chars ? length - max_chars : told;
  cut = *from != told;
  *to = length;
  told = length;
  last_ms = now_ms;
  return true;
}

void vesk_arrival_notice::shape(std::string &text, bool cut) {
  if (cut) {
    // The first line was cut in the middle: start at the next, unless it is the only one.
    const size_t newline = text.find('\n');
    if (newline != std::string::npos && newline + 1 < text.size())
      text.erase(0, newline + 1);
  }
  for (char &c : text)
    if (c == '\n' || c == '\r' || c == '\t')
      c = ' ';
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) {
    text.clear();
    return;
  }
  text.erase(0, first);
  text.erase(text.find_last_not_of(' ') + 1);
}

void vesk_arrival_notice::skip(int64_t from, int64_t to) {
  if (to <= from)
    return;
  // Stretches already told are of no more use.
  int kept = 0;
  for (int i = 0; i < skip_count; i++)
    if (skips[i][1] > told) {
      skips[kept][0] = skips[i][0];
      skips[kept][1] = skips[i][1];
      kept++;
    }
  skip_count = kept;
  if (skip_count == max_skips) {
    for (int i = 1; i < max_skips; i++)
      skips[i - 1][0] = skips[i][0], skips[i - 1][1] = skips[i][1];
    skip_count--;
  }
  skips[skip_count][0] = from;
  skips[skip_count][1] = to;
  skip_count++;
}

void vesk_arrival_notice::drop_skipped(std::string &text, int64_t from) {
  // From the last stretch back, so earlier offsets stay put.
  for (int i = skip_count - 1; i >= 0; i--) {
    const int64_t a = std::max<int64_t>(skips[i][0], from) - from;
    const int64_t b = std::min<int64_t>(skips[i][1] - from, (int64_t)text.size());
    if (a < b)
      text.erase((size_t)a, (size_t)(b - a));
  }
}

void vesk_arrival_notice::front_left(int64_t total) {
  const int64_t moved = total - left;
  left = total;
  if (moved <= 0)
    return;
  told = told > moved ? told - moved : 0;
  int kept = 0;
  for (int i = 0; i < skip_count; i++) {
    if (skips[i][1] <= moved)
      continue;
    skips[kept][0] = skips[i][0] > moved ? skips[i][0] - moved : 0;
    skips[kept][1] = skips[i][1] - moved;
    kept++;
  }
  skip_count = kept;
}
