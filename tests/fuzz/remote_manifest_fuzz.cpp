// Fuzzes the remote manifest reader: arbitrary bytes as the compressed download, and arbitrary
// text compressed first so that the line parser sees it; every accepted name is checked again,
// and every accepted entry must come back whole from the line the local manifest keeps for it.
#include "config/xml_reader.h"
#include "update/file_manifest.h"
#include "update/filesystem_updater.h"
#include "support/log.h"
#include "../unit/gzip_helper.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Reads the entry's local line back as the local manifest's loader does.
bool reads_back(const ruq_manifest_entry &e) {
  std::string text = ruq_manifest_line(e);
  FILE *file = fmemopen(&text[0], text.size(), "rb");
  if (!file)
    return true;
  char line[1024];
  ruq_manifest_entry back;
  bool ok = fget_line(file, line, sizeof line) > 0 && ruq_parse_manifest_line(line, "file manifest", back) == 1 &&
            back.hash == e.hash && back.size == e.size && back.name == e.name;
  std::fclose(file);
  return ok;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  vesk_logging_enabled = 0;
  if (size < 2)
    return 0;
  int piece = 1 + data[1] % 97;
  std::string raw((const char *)data + 2, size - 2);
  std::string input = data[0] & 1 ? gzip_text(raw) : raw;
  ruq_remote_manifest_reader reader;
  bool ok = true;
  for (size_t i = 0; ok && i < input.size(); i += (size_t)piece)
    ok = reader.feed(input.data() + i, (int)std::min((size_t)piece, input.size() - i));
  if (ok)
    reader.finish();
  for (const ruq_manifest_entry &e : reader.entries) {
    if (e.hash.size() < 10 || e.name.empty() || e.name.size() > 5998 || !reads_back(e))
      std::abort();
    if (ruq_is_safe_relative_name(e.name.c_str()) &&
        (e.name[0] == '/' || e.name.compare(0, 3, "../") == 0 || e.name.find("/../") != std::string::npos ||
         e.name.find('\\') != std::string::npos))
      std::abort();
  }
  return 0;
}
