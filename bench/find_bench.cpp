// Find in a 100 MB scrollback of coloured, wrapped game text whose only match is its oldest line,
// searched in the slices the find bar runs. Prints "figure: find_first_match_100mb_ms" (CPU time
// of the search until the match is shown; _wall_ms with the machine's other work), the slices
// that took and the longest of them, and the time of the count that follows.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "support/random.h"
#include "text/text_buffer.h"
#include "text/text_search.h"

namespace {

double ms_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

// CPU time of this thread: on a machine shared with builds, wall time also counts the waits.
double cpu_ms() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

} // namespace

int main() {
  const int64_t target = 100LL * 1024 * 1024;
  vesk_text_buffer buffer;
  int widths[256];
  for (int &w : widths)
    w = 7;
  buffer.set_metrics(widths, 14);
  buffer.on_size(900, 700); // about 128 bytes a display line: long lines wrap

  const char *words[] = {"the", "troll", "swings", "at", "you", "and", "misses", "a", "cold", "wind",
                         "blows", "from", "north", "gold", "coins", "lie", "here", "Brann", "says"};
  const vesk_color colours[] = {vesk_color(170, 0, 0), vesk_color(0, 170, 0), vesk_color(170, 170, 0),
                                vesk_color(0, 0, 170), vesk_color(170, 0, 170), vesk_color(0, 170, 170),
                                vesk_color(170, 170, 170)};
  vesk_random random;
  random.seed(7);
  buffer.set_colors(colours[6], vesk_black);
  const std::string first = "A glimmering sapphire lies in the dust.\n";
  buffer.append_bytes(first.data(), (int64_t)first.size());
  std::string line;
  int64_t stored = (int64_t)first.size();
  while (stored < target) {
    // A line in two or three colours, 30 to 250 bytes.
    line.clear();
    const int count = 5 + (int)random.below(45);
    for (int i = 0; i < count; i++) {
      line += words[random.below((int)(sizeof words / sizeof words[0]))];
      line += ' ';
    }
    line.back() = '\n';
    const size_t cut = line.size() / 3;
    buffer.set_colors(colours[random.below(7)], vesk_black);
    buffer.append_bytes(line.data(), (int64_t)cut);
    buffer.set_colors(colours[random.below(7)], vesk_black);
    buffer.append_bytes(line.data() + cut, (int64_t)(line.size() - cut));
    stored += (int64_t)line.size();
  }
  std::fprintf(stderr, "find: %lld bytes in %d display lines\n", (long long)buffer.get_text_bytes(),
               buffer.get_last_line() + 1);

  vesk_text_search search(buffer);
  const char query[] = "SAPPHIRE";
  double longest = 0, longest_cpu = 0;
  int slices = 0;
  // One slice, as the find bar runs it, keeping the longest.
  auto run_slice = [&] {
    const auto t = std::chrono::steady_clock::now();
    const double c = cpu_ms();
    search.run(vesk_text_search::slice_ms);
    const double took = ms_since(t), took_cpu = cpu_ms() - c;
    longest_cpu = took_cpu > longest_cpu ? took_cpu : longest_cpu;
    longest = took > longest ? took : longest;
    slices++;
  };
  search.set_query(query, (int)sizeof query - 1, false);
  const double cpu_start = cpu_ms();
  const auto wall_start = std::chrono::steady_clock::now();
  while (search.status() == vesk_text_search::searching)
    run_slice();
  const int first_match_slices = slices;
  const double searching_cpu = cpu_ms() - cpu_start, searching_wall = ms_since(wall_start);
  vesk_text_search::match m;
  if (!search.current(&m) || m.end_line != 0) {
    std::fprintf(stderr, "find: the match was not found on the oldest line\n");
    return 1;
  }
  const double count_start = cpu_ms();
  while (search.busy())
    run_slice();
  const double counting = cpu_ms() - count_start;
  // The slices run back to back (the find bar runs them while the program is idle): the time
  // until the match is shown is the search's own, plus what else the machine ran meanwhile.
  std::printf("figure: find_first_match_100mb_ms %.1f\n", searching_cpu);
  std::printf("figure: find_first_match_100mb_wall_ms %.1f\n", searching_wall);
  std::printf("figure: find_first_match_100mb_slices %d\n", first_match_slices);
  std::printf("figure: find_count_100mb_ms %.1f\n", counting);
  std::printf("figure: find_longest_slice_ms %.1f\n", longest_cpu);
  std::printf("figure: find_longest_slice_wall_ms %.1f\n", longest);
  return search.total() == 1 ? 0 : 1;
}
