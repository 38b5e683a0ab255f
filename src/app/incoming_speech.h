// Speech of the server's text as the client runs it: it follows the character's speak_incoming
// setting, cuts the server's text into plain lines for the queue, and passes on what the player is
// to be told. Nothing connects to a speech service while the setting is off.
#pragma once

#include <functional>
#include <memory>

#include "sound/speech_queue.h"
#include "text/plain_lines.h"

class vesk_incoming_speech {
public:
  using speaker_factory = std::function<std::unique_ptr<vesk_speaker>()>;
  // Ticks a partial line (a prompt) waits for the rest before it is spoken as it is.
  static const int partial_line_ticks = 3;

  // The speaker is made when speech is first switched on: speech-dispatcher unless another is given.
  explicit vesk_incoming_speech(speaker_factory make = nullptr);
  ~vesk_incoming_speech();

  // A run of server text, as the stream parser hands it over; nothing is done while speech is off.
  void server_text(const char *text, int length) {
    if (queue && queue->live())
      take(text, length);
  }
  // On the tick: follows the setting, lets the queue go on, speaks a prompt that waited long
  // enough; a notice for the player goes to tell.
  void tick(const std::function<void(const char *)> &tell);
  // The stop key.
  void stop();

private:
  void take(const char *text, int length);

  speaker_factory make;
  // Declared before the queue, which refers to it, so it outlives the queue.
  std::unique_ptr<vesk_speaker> speaker;
  std::unique_ptr<vesk_speech_queue> queue;
  vesk_plain_lines lines;
  int waited = 0;
};
