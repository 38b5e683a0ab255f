// Fuzzes the automap: "map" payloads decoded and rendered at cell sizes 5 and 15, then queued,
// jolted, stepped and painted, from a buffer of exactly their size so any read past the end shows
// under the sanitizers; and "dirs" payloads, whose exit mask must keep to ten bits.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "panels/automap.h"
#include "support/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool once = [] {
    vesk_debug_level = 0;
    return true;
  }();
  (void)once;
  if (size > 20000)
    return 0;
  std::vector<char> payload(data, data + size);
  for (int s : {5, 15}) {
    vesk_automap_model model(s);
    model.logged_in = 1;
    model.decode(payload.data(), (int)size);
    // Room and corner values of any byte must stay inside the grid's own cells.
    for (int y = 0; y < vesk_automap_model::grid_cells; y++)
      for (int x = 0; x < vesk_automap_model::grid_cells; x++)
        if (model.cell(x, y, 4) != 0)
          __builtin_trap();
    // Queued behind the slide; the steps below move the view without decoding it again.
    model.receive_map(payload.data(), (int)size);
    model.walkfail(size ? "3" : "");
    model.hovering = 1;
    model.exit_mask = size ? data[0] * 4 : 0;
    model.animate();
    vesk_bitmap view(1, 1);
    vesk_automap_paint_view(model, view, nullptr);
  }
  std::string text(payload.begin(), payload.end());
  // Whatever the second word holds, the exit mask keeps to its ten direction bits.
  vesk_dirs_payload dirs = vesk_parse_dirs(text.c_str());
  if (dirs.mask & ~0x3FF)
    __builtin_trap();
  return 0;
}
