// Fuzzes the "host:port" reader of the server variables: whatever it takes has a host that fits
// and a port from 1 to 65535, and whatever it refuses leaves both alone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/host_port.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // An environment variable's value is a C string.
  std::string text((const char *)data, size);
  text = text.c_str();
  char host[32];
  std::memset(host, 'u', sizeof host);
  int port = -1;
  if (vesk_parse_host_port(text.c_str(), host, sizeof host, 3102, &port)) {
    size_t n = strnlen(host, sizeof host);
    if (n == 0 || n == sizeof host || port < 1 || port > 65535 || text.compare(0, n, host) != 0)
      std::abort();
  } else if (port != -1 || host[0] != 'u') {
    std::abort();
  }
  return 0;
}
