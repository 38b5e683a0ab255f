// Fuzz target for the plain lines of speech: any server bytes, whole and cut into runs at points
// the input chooses. Every line is non-empty printable ASCII without outer blanks and within the
// line bound, and where the runs are cut changes nothing.
#include "text/plain_lines.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

void check(bool ok) {
  if (!ok)
    __builtin_trap();
}

std::vector<std::string> lines_of(const char *bytes, size_t size, size_t step) {
  vesk_plain_lines lines;
  std::vector<std::string> out;
  auto sink = [&](const char *line) {
    size_t n = std::strlen(line);
    check(n > 0 && n <= (size_t)vesk_plain_lines::line_size);
    check(line[0] != ' ' && line[n - 1] != ' ');
    for (size_t i = 0; i < n; i++)
      check(line[i] >= 0x20 && line[i] <= 0x7E);
    out.push_back(line);
  };
  for (size_t at = 0; at < size; at += step)
    lines.take(bytes + at, (int)(size - at < step ? size - at : step), sink);
  lines.flush(sink);
  check(!lines.has_partial());
  return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1)
    return 0;
  size_t step = data[0] % 16 + 1;
  const char *bytes = reinterpret_cast<const char *>(data + 1);
  check(lines_of(bytes, size - 1, size) == lines_of(bytes, size - 1, step));
  return 0;
}
