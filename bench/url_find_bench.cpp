// One click's link search on a 300-byte line of game text holding two links: the average over
// clicks at every byte of the line. Prints "figure: url_find_ns" (thread CPU time per search).
#include <cstdio>
#include <ctime>
#include <string>

#include "text/url_finder.h"

int main() {
  std::string line = "Brann says, 'The maps are at www.quorveth.net/maps?qv and the guides at "
                     "http://www.quorveth.net/guide (see the rules first).' ";
  while (line.size() < 300)
    line += "The lanterns flicker as a cold wind sweeps across the square. ";
  line.resize(300);
  const int n = (int)line.size();
  const int rounds = 20000;
  long found = 0;
  timespec t0, t1;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t0);
  for (int r = 0; r < rounds; r++)
    for (int p = 0; p < n; p++) {
      int start, end;
      found += vesk_find_url(line.data(), n, p, &start, &end) ? end - start : 0;
    }
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t1);
  double ns = ((double)(t1.tv_sec - t0.tv_sec) * 1e9 + (double)(t1.tv_nsec - t0.tv_nsec)) / ((double)rounds * n);
  std::fprintf(stderr, "url_find: %ld link bytes found\n", found);
  std::printf("figure: url_find_ns %.1f\n", ns);
  return 0;
}
