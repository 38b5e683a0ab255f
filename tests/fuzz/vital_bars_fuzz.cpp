// Fuzz target for the vital bars' payloads: "hp", "enemyhp" and "xpp" (the first byte chooses
// the payload and the switched-on bars), each followed by layout and paint at a few sizes.
#include "panels/vital_bars_model.h"

#include "drawing/glyph_font.h"
#include "support/log.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const vesk_synthetic_font font(6, 13);
  static vesk_vital_bars_model model;
  if (size == 0)
    return 0;
  vesk_client_set_debug_logfile_name("/dev/null");
  const std::string payload((const char *)data + 1, size - 1);
  switch (data[0] % 3) {
  case 0:
    model.set_hp(payload.c_str());
    break;
  case 1:
    model.set_enemy(payload.c_str(), data[0] & 8, data[0] & 16);
    break;
  default:
    model.set_experience(payload.c_str(), data[0] & 8);
    break;
  }
  model.show_bars = (data[0] >> 3) & 1;
  model.show_exp = (data[0] >> 4) & 1;
  model.show_enemy = (data[0] >> 5) & 1;
  model.frame_mask = 15;
  static const int sizes[][2] = {{1, 1}, {60, 21}, {400, 42}, {1000, 21}};
  for (const auto &s : sizes) {
    model.layout(s[0], s[1], font);
    vesk_bitmap bitmap(s[0], s[1]);
    model.paint(bitmap, font, nullptr);
    model.tooltip_at(s[0] / 2, s[1] / 2);
  }
  return 0;
}
