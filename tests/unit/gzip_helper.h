// Test helper: gzip-compresses bytes in memory, as a web server's manifest is published.
#pragma once

#include <string>
#include <zlib.h>

inline std::string gzip_text(const std::string &text) {
  std::string out(compressBound((uLong)text.size()) + 64, '\0');
  z_stream s{};
  deflateInit2(&s, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  s.next_in = (Bytef *)text.data();
  s.avail_in = (uInt)text.size();
  s.next_out = (Bytef *)&out[0];
  s.avail_out = (uInt)out.size();
  deflate(&s, Z_FINISH);
  out.resize(s.total_out);
  deflateEnd(&s);
  return out;
}
