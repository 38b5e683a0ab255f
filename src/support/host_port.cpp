// Splitting "host:port" at its last colon, with the port checked rather than guessed.
#include "support/host_port.h"

#include <cstring>

bool vesk_parse_host_port(const char *text, char *host, int host_size, int default_port, int *port) {
  if (!text || !host || host_size < 1 || !port)
    return false;
  const char *colon = std::strrchr(text, ':');
  size_t host_length = colon ? (size_t)(colon - text) : std::strlen(text);
  // A cut host name would name another host.
  if (host_length == 0 || host_length >= (size_t)host_size)
    return false;
  int value = default_port;
  if (colon) {
    const char *digits = colon + 1;
    value = 0;
    int count = 0;
    for (; *digits >= '0' && *digits <= '9' && count < 6; digits++, count++)
      value = value * 10 + (*digits - '0');
    if (count == 0 || *digits || value < 1 || value > 65535)
      return false;
  }
  std::memcpy(host, text, host_length);
  host[host_length] = 0;
  *port = value;
  return true;
}
