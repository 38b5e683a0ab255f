// Fuzz target for the "colorflash" payload: any bytes, as several events, then the evaluation
// ticks. Checks that colours stay in 0 to 255, that the flashes kept stay bounded, and that every
// flash ends within the ticks its parse asked for.
#include "text/color_flash.h"

#include "support/log.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {
void check(bool ok) {
  if (!ok)
    __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  vesk_debug_level = 0;
  vesk_color_flash_list flashes;
  const vesk_color base(7, 8, 9);
  // Events are separated by zero bytes, as far as there are any.
  std::string all(reinterpret_cast<const char *>(data), size);
  int64_t longest = 0;
  size_t at = 0;
  while (at <= all.size()) {
    size_t end = all.find('\0', at);
    if (end == std::string::npos)
      end = all.size();
    int total = flashes.parse_colorflash(all.substr(at, end - at).c_str());
    check(total >= 0);
    longest = total > longest ? total : longest;
    check(flashes.size() <= vesk_color_flash_list::max_flashes);
    at = end + 1;
  }
  // Long flashes are only sampled; short ones must be over in time.
  int64_t ticks = longest < 5000 ? longest : 5000;
  for (int64_t i = 0; i < ticks; i++) {
    vesk_color c = flashes.current_flash_color(base);
    check(c.red >= 0 && c.red <= 255 && c.green >= 0 && c.green <= 255 && c.blue >= 0 && c.blue <= 255);
  }
  if (longest < 5000)
    check(flashes.empty() && flashes.current_flash_color(base) == base);
  return 0;
}
