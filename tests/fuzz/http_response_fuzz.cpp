// Fuzzes the HTTP engine with arbitrary responses, with or without a request of its own sent
// first: fed whole and fed in pieces whose sizes come from the input, the hook calls and the
// result must be the same, and after the request nothing follows the first complete response.
#include "update/http_engine.h"
#include "support/log.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

struct recorder {
  std::string events;
  int closes = 0;
  size_t closed_at = 0; // where the first close hook call is in events
  static int received(void *user, vesk_http_data_processor_oline *engine) {
    static_cast<recorder *>(user)->events += "R" + std::to_string(engine->status_code);
    return engine->status_code != 404;
  }
  static int complete(void *user, vesk_http_data_processor_oline *, int64_t bytes) {
    static_cast<recorder *>(user)->events += "C" + std::to_string(bytes);
    return 1;
  }
  static int data(void *user, const char *bytes, int count) {
    if (count < 1)
      std::abort();
    static_cast<recorder *>(user)->events.append(bytes, (size_t)count);
    return 1;
  }
  static void close(void *user) {
    auto *r = static_cast<recorder *>(user);
    if (r->closes++ == 0)
      r->closed_at = r->events.size();
    r->events += "X";
  }
};

std::string run(const uint8_t *data, size_t size, const uint8_t *steps, size_t step_count, bool requested) {
  vesk_http_data_processor_oline engine;
  recorder r;
  engine.user_data = &r;
  engine.on_message_received = recorder::received;
  engine.on_message_complete = recorder::complete;
  engine.on_content_data_received = recorder::data;
  engine.on_connection_close = recorder::close;
  if (requested && engine.start_http_GET("h", "/") != 1)
    std::abort();
  size_t pos = 0, k = 0;
  int result = 1;
  while (pos < size && result == 1) {
    size_t n = step_count ? 1 + steps[k++ % step_count] % 64 : size - pos;
    if (n > size - pos)
      n = size - pos;
    result = engine.process_received_data((const char *)data + pos, (int)n);
    pos += n;
  }
  if (engine.line_length > 5998)
    std::abort();
  // The close comes with the first complete final response, and nothing is taken after it.
  if (requested && r.closes && (r.closes > 1 || r.closed_at + 1 != r.events.size() || result != 0))
    std::abort();
  return r.events + "=" + std::to_string(result);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  vesk_logging_enabled = 0;
  if (size < 1)
    return 0;
  size_t step_count = data[0] % 8;
  bool requested = data[0] & 8;
  if (size < 1 + step_count)
    return 0;
  const uint8_t *steps = data + 1;
  const uint8_t *body = data + 1 + step_count;
  size_t body_size = size - 1 - step_count;
  if (run(body, body_size, nullptr, 0, requested) !=
      run(body, body_size, steps, step_count ? step_count : 1, requested))
    std::abort();
  return 0;
}
