// Paint cost of the status panels at 1000 pixels wide: the status bar, its sky, the vital bars
// (three rows of bars, enemy and experience) and a group of three, one paint each, median of many
// rounds; and the vital bars alone with a server maximum of 2147483647. Prints "figure:" lines.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "drawing/bitmap.h"
#include "drawing/glyph_font.h"
#include "panels/group_model.h"
#include "panels/status_bar_model.h"
#include "panels/vital_bars_model.h"
#include "support/random.h"

namespace {

// Thread CPU time: the machine is shared, waiting for a core is not painting.
double cpu_us() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return (double)t.tv_sec * 1e6 + (double)t.tv_nsec * 1e-3;
}

template <typename F> double median_us(int rounds, F paint) {
  std::vector<double> times;
  for (int i = 0; i < rounds; i++) {
    const double t0 = cpu_us();
    paint();
    times.push_back(cpu_us() - t0);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

} // namespace

int main() {
  const vesk_synthetic_font font(6, 13);
  const int W = 1000;

  vesk_status_bar_model status;
  vesk_random random;
  random.seed(1);
  status.sky.make_stars(random);
  status.update_sky_display("110 3 1140 7:00 pm");
  status.set_icons("11011");
  for (int ms : {80, 95, 120, 101})
    status.add_ping_sample(ms);
  const vesk_status_bar_layout layout = vesk_layout_status_bar(W, 21, font, 21);
  vesk_bitmap bar(W, 21), sky(layout.sky.width, layout.sky.height);

  vesk_vital_bars_model vitals;
  vitals.reset();
  vitals.show_bars = vitals.show_exp = vitals.show_enemy = 1;
  vitals.frame_mask = 15;
  vitals.set_hp("812 1530 402 990 177 260");
  vitals.set_enemy("64 a grey rat", 1, 1);
  vitals.set_experience("950 720 300 120", 1);
  vitals.layout(W, 42, font);
  vesk_bitmap vital_bitmap(W, 42);

  vesk_group_model group;
  group.measure(font);
  group.update("120 150 40 80 60 90 Ann\n75 140 0 0 50 80 Bob\n30 30 10 10 20 20 .Fido\n");
  vesk_bitmap group_bitmap(160, group.needed_height());
  const vesk_color line{120, 140, 200};

  const double all = median_us(2001, [&] {
    vesk_paint_status_bar(bar, status, layout, font, vesk_status_bar_pictures(), true, nullptr);
    vesk_paint_sky(sky, status.sky);
    vitals.paint(vital_bitmap, font, nullptr);
    group.paint(group_bitmap, font, 1, 0, line);
  });
  const double vitals_only = median_us(2001, [&] { vitals.paint(vital_bitmap, font, nullptr); });
  vitals.set_hp("1073741823 2147483647 2147483647 2147483647 5 2147483647");
  const double vitals_max = median_us(2001, [&] { vitals.paint(vital_bitmap, font, nullptr); });

  std::printf("figure: panels_paint_us %.1f\n", all);
  std::printf("figure: vital_bars_paint_us %.1f\n", vitals_only);
  std::printf("figure: vital_bars_paint_max_int_us %.1f\n", vitals_max);
  return 0;
}
