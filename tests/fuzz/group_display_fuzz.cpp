// Fuzz target for the "group" payload: members parsed, the needed height, and the panel painted
// in both placements and arrangements, inverted or not, at a few widths.
#include "panels/group_model.h"

#include "drawing/glyph_font.h"
#include "support/log.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const vesk_synthetic_font font(6, 13);
  if (size == 0)
    return 0;
  vesk_debug_level = 3;
  vesk_client_set_debug_logfile_name("/dev/null");
  vesk_group_model model;
  model.measure(font);
  model.placement = (data[0] & 1) ? VESK_GROUP_EMBEDDED : VESK_GROUP_LEFT_COLUMN;
  const std::string payload((const char *)data + 1, size - 1);
  model.update(payload.c_str());
  const int height = std::min(model.needed_height(), 2000);
  for (int width : {1, 30, 160}) {
    vesk_bitmap bitmap(width, height);
    model.paint(bitmap, font, 1 + ((data[0] >> 1) & 1), (data[0] >> 2) & 1, vesk_grey);
    model.tooltip_at(height / 2);
  }
  return 0;
}
