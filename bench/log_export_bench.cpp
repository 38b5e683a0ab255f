// The log export: 100 000 lines of coloured scrollback saved as HTML and as plain text to a file.
// Prints "figure:" lines in megabytes of scrollback text per second of CPU (median of five
// saves each); file sizes and wall times go to standard error.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "support/log.h"
#include "support/random.h"
#include "text/ansi_interpreter.h"
#include "text/log_export.h"
#include "text/text_buffer.h"

namespace {

double cpu_seconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// Game-like lines: words in changing colours and styles, a few entities to escape.
std::string make_scrollback(int lines, vesk_random &random) {
  std::string s;
  for (int line = 0; line < lines; line++) {
    int words = 4 + random.below(20);
    for (int w = 0; w < words; w++) {
      if (random.below(4) == 0)
        s += std::string(random.below(2) ? "\x1b[1m" : "\x1b[0m") + "\x1b[3" + std::to_string(1 + random.below(7)) + "m";
      int n = 1 + random.below(9);
      for (int k = 0; k < n; k++)
        s += (char)('a' + random.below(26));
      s += random.below(50) == 0 ? " & <" : " ";
    }
    s += "\r\n";
  }
  return s;
}

} // namespace

int main() {
  vesk_debug_level = 0;
  vesk_random random;
  random.seed(31337);
  vesk_text_buffer buffer;
  vesk_ansi_interpreter ansi(buffer);
  buffer.on_size(800, 700);
  const std::string stream = make_scrollback(100000, random);
  ansi.process_text_data(stream.data(), (int)stream.size());
  const double mb = (double)ansi.get_render_list().text_bytes() / 1e6;

  char dir[] = "/tmp/quorveth-log-bench-XXXXXX";
  if (!mkdtemp(dir))
    return 1;
  const std::string path = std::string(dir) + "/log";
  const struct {
    const char *figure;
    vesk_log_format format;
  } formats[] = {{"log_export_html_mb_per_s", vesk_log_format_html}, {"log_export_text_mb_per_s", vesk_log_format_text}};
  for (const auto &f : formats) {
    std::vector<double> times;
    for (int run = 0; run < 5; run++) {
      timespec w0, w1;
      clock_gettime(CLOCK_MONOTONIC, &w0);
      double c0 = cpu_seconds();
      if (vesk_save_log(ansi, path.c_str(), f.format) != vesk_log_saved)
        return 1;
      times.push_back(cpu_seconds() - c0);
      clock_gettime(CLOCK_MONOTONIC, &w1);
      struct stat st;
      stat(path.c_str(), &st);
      std::fprintf(stderr, "%s run %d: %.1f ms CPU, %.1f ms wall, %lld bytes written\n", f.figure, run + 1,
                   times.back() * 1e3, ((double)(w1.tv_sec - w0.tv_sec) + (double)(w1.tv_nsec - w0.tv_nsec) * 1e-9) * 1e3,
                   (long long)st.st_size);
    }
    std::sort(times.begin(), times.end());
    std::printf("figure: %s %.1f\n", f.figure, mb / times[times.size() / 2]);
  }
  std::fprintf(stderr, "scrollback: %.2f MB of text in %d runs\n", mb, ansi.get_render_list().run_count());
  unlink(path.c_str());
  rmdir(dir);
  return 0;
}
