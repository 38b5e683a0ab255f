// The libspeechd adapter: opening the connection with end and cancel notices, saying a text,
// cancelling, and the number of the last text that finished.
#include "sound/speech_dispatcher.h"

#include <atomic>
#include <cstdlib>
#include <libspeechd.h>

#include "support/log.h"

namespace {

// libspeechd's callbacks carry no pointer of ours, so the one connection of the process shares
// this with them. Message numbers grow, so the highest one seen is all the queue needs.
std::atomic<long> finished{0};

SPDConnection *spd(void *connection) { return static_cast<SPDConnection *>(connection); }

void on_finished(size_t message, size_t, SPDNotificationType) {
  long number = (long)message;
  long seen = finished.load();
  while (number > seen && !finished.compare_exchange_weak(seen, number)) {
  }
}

} // namespace

bool vesk_speech_dispatcher::open() {
  if (connection)
    return true;
  char *error = nullptr;
  SPDConnection *opened = spd_open2("quorveth", "incoming", nullptr, SPD_MODE_THREADED, nullptr, 1, &error);
  if (!opened) {
    if (vesk_debug_level > 1)
      format_message("vesk_speech_dispatcher::open() - %s\n", error ? error : "no connection");
    std::free(error);
    return false;
  }
  std::free(error);
  connection = opened;
  opened->callback_end = on_finished;
  opened->callback_cancel = on_finished;
  if (spd_set_notification_on(opened, SPD_END) || spd_set_notification_on(opened, SPD_CANCEL)) {
    // Without the notices the queue would wait for an end that never comes.
    if (vesk_debug_level > 1)
      format_message("vesk_speech_dispatcher::open() - the service refuses end notices.\n");
    close();
    return false;
  }
  return true;
}

void vesk_speech_dispatcher::close() {
  if (!connection)
    return;
  spd_close(spd(connection));
  connection = nullptr;
}

long vesk_speech_dispatcher::say(const char *text) {
  if (!connection)
    return 0;
  // Text priority: a screen reader's own messages interrupt it.
  int number = spd_say(spd(connection), SPD_TEXT, text ? text : "");
  return number > 0 ? number : 0;
}

void vesk_speech_dispatcher::cancel() {
  if (connection)
    spd_cancel(spd(connection));
}

long vesk_speech_dispatcher::last_finished() { return finished.load(); }
