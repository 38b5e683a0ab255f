// Fuzz target for the link finder: any line, any click position. It must stay inside the line,
// return a link around the click, and never one that begins with "-".
#include "text/url_finder.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2 || size > 7000)
    return 0;
  // The first two bytes choose the click; the rest is the line, in a buffer of its exact size
  // so that AddressSanitizer catches any read past either end.
  int p = (int)(((unsigned)data[0] << 8 | data[1]) % (size + 4)) - 2;
  std::vector<char> line(data + 2, data + size);
  int n = (int)line.size();
  char *text = n ? new char[(size_t)n] : nullptr;
  if (n)
    std::memcpy(text, line.data(), (size_t)n);
  int start = -1, end = -1;
  if (vesk_find_url(text, n, p, &start, &end)) {
    if (start < 0 || end >= n || start > p || p > end || text[start] == '-')
      std::abort();
    for (int i = start; i <= end; i++)
      if (!vesk_is_url_byte((unsigned char)text[i]))
        std::abort();
  }
  delete[] text;
  return 0;
}
