// The client's speech of incoming text: the setting switches the queue, server text becomes lines.
#include "app/incoming_speech.h"

#include <string>

#include "config/settings.h"
#include "sound/speech_dispatcher.h"

vesk_incoming_speech::vesk_incoming_speech(speaker_factory factory) : make(std::move(factory)) {
  if (!make)
    make = [] { return std::unique_ptr<vesk_speaker>(new vesk_speech_dispatcher); };
}

vesk_incoming_speech::~vesk_incoming_speech() { queue.reset(); }

void vesk_incoming_speech::take(const char *text, int length) {
  waited = 0;
  lines.take(text, length, [this](const char *line) { queue->add_line(line); });
}

void vesk_incoming_speech::tick(const std::function<void(const char *)> &tell) {
  bool wanted = vesk_config::get_speak_incoming() != 0;
  if (!queue) {
    if (!wanted)
      return;
    speaker = make();
    queue.reset(new vesk_speech_queue(*speaker));
  }
  if (wanted != queue->enabled()) {
    queue->set_enabled(wanted);
    // Text that arrived before the switch is not spoken later as if it were new.
    lines.reset();
    waited = 0;
  }
  if (lines.has_partial() && ++waited >= partial_line_ticks) {
    lines.flush([this](const char *line) { queue->add_line(line); });
    waited = 0;
  }
  queue->step();
  std::string notice;
  if (queue->take_notice(notice) && tell)
    tell(notice.c_str());
}

void vesk_incoming_speech::stop() {
  if (queue)
    queue->silence();
}
