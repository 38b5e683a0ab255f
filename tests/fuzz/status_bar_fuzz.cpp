// Fuzz target for the status bar's payloads: "skystate" and "icons" (the first byte chooses),
// then the bar and the sky are painted at a few sizes, so bad numbers must not reach the painter.
#include "panels/status_bar_model.h"

#include "drawing/glyph_font.h"
#include "support/log.h"
#include "support/random.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const vesk_synthetic_font font(6, 13);
  static vesk_status_bar_model model;
  static bool once = false;
  if (!once) {
    once = true;
    vesk_debug_level = 3;
    vesk_client_set_debug_logfile_name("/dev/null");
    vesk_random random;
    random.seed(7);
    model.sky.make_stars(random);
  }
  if (size == 0)
    return 0;
  const std::string payload((const char *)data + 1, size - 1);
  if (data[0] & 1)
    model.set_icons(payload.c_str());
  else
    model.update_sky_display(payload.c_str());
  model.add_ping_sample((int)(data[0] * 1000003u));
  static const int sizes[][2] = {{1, 1}, {21, 21}, {180, 21}, {1000, 21}};
  for (const auto &s : sizes) {
    vesk_status_bar_layout layout = vesk_layout_status_bar(s[0], s[1], font, 21);
    vesk_bitmap bar(s[0], s[1]);
    vesk_paint_status_bar(bar, model, layout, font, vesk_status_bar_pictures(), data[0] & 2, nullptr);
    vesk_bitmap sky(layout.sky.width, layout.sky.height);
    vesk_paint_sky(sky, model.sky);
  }
  return 0;
}
