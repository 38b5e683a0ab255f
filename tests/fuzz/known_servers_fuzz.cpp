// Fuzzes the known_servers reader: whatever it accepts as an entry is a well-formed server line,
// and the file it would write reads back with the same entries, the damaged lines still damaged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/known_servers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  vesk_known_servers first;
  first.parse(reinterpret_cast<const char *>(data), size);
  for (const vesk_known_server &e : first.entries) {
    if (e.host.empty() || e.host.size() > 255 || e.port < 1 || e.port > 65535 || e.first_seen.size() != 10)
      std::abort();
    for (char c : e.host)
      if ((unsigned char)c <= ' ' || (unsigned char)c >= 127)
        std::abort();
  }
  if (first.damaged.empty() != (first.first_damaged_line == 0))
    std::abort();
  const std::string text = first.format();
  // Past the file's bounds the second reading stops early; the property holds inside them.
  if (text.size() > vesk_known_servers::max_file_bytes ||
      first.entries.size() + first.damaged.size() + 2 > (size_t)vesk_known_servers::max_lines)
    return 0;
  vesk_known_servers second;
  second.parse(text.data(), text.size());
  if (second.entries.size() != first.entries.size() || second.damaged != first.damaged)
    std::abort();
  for (size_t i = 0; i < first.entries.size(); i++) {
    const vesk_known_server &a = first.entries[i], &b = second.entries[i];
    if (a.host != b.host || a.port != b.port || a.fingerprint != b.fingerprint || a.first_seen != b.first_seen)
      std::abort();
  }
  return 0;
}
