// Cost of one automap update: decoding a full map payload (all 121 rooms, roads, trails, doors,
// walls and diagonal passages) and rendering its picture at cell size 15; median of many rounds
// in thread CPU time. Prints "figure: automap_render_ms".
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "panels/automap.h"

namespace {

double cpu_ms() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return (double)t.tv_sec * 1e3 + (double)t.tv_nsec * 1e-6;
}

// Every room present; links, corners and flags vary so that every pass has work.
std::string full_map() {
  auto code = [](int v) { return char(64 + v); };
  std::string t = "A";
  for (int row = 0; row < 12; row++, t += '\n')
    for (int i = 0; i < 11; i++)
      t += code((row * 11 + i) % 7 == 0 ? 2 + (i % 3) : 0);
  for (int row = 0; row < 11; row++, t += '\n')
    for (int i = 0; i < 12; i++)
      t += code((row + i) % 9 == 0 ? 4 : ((row + i) % 5 == 0 ? 3 : 0));
  for (int section = 0; section < 2; section++)
    for (int row = 0; row < 12; row++, t += '\n')
      for (int i = 0; i < 12; i++)
        t += code((row + i + section) % 4 == 0 ? 0 : 4);
  for (int row = 0; row < 11; row++, t += '\n')
    for (int i = 0; i < 11; i++) {
      const int n = row * 11 + i;
      const int flags = (n % 3 == 0 ? 2 : 4) | (n % 17 == 0 ? 1 : 0) | (n % 13 == 0 ? 8 : 0) | (n % 11 == 0 ? 16 : 0);
      t += code(1 + n % 34);
      t += code(flags);
      t += code(1 + n % 60);
      t += code(0);
    }
  return t + "@";
}

} // namespace

int main() {
  const std::string payload = full_map();
  vesk_automap_model model(15);
  model.logged_in = 1;
  std::vector<double> times;
  for (int i = 0; i < 301; i++) {
    const double t0 = cpu_ms();
    model.decode(payload.data(), (int)payload.size());
    times.push_back(cpu_ms() - t0);
  }
  std::sort(times.begin(), times.end());
  std::printf("figure: automap_render_ms %.3f\n", times[times.size() / 2]);
  return 0;
}
