// The speaker that talks to speech-dispatcher through libspeechd: a threaded connection whose end
// and cancel notices arrive on libspeechd's own thread and are handed over through an atomic.
#pragma once

#include "sound/speech_queue.h"

class vesk_speech_dispatcher : public vesk_speaker {
public:
  vesk_speech_dispatcher() = default;
  ~vesk_speech_dispatcher() override { close(); }
  vesk_speech_dispatcher(const vesk_speech_dispatcher &) = delete;
  vesk_speech_dispatcher &operator=(const vesk_speech_dispatcher &) = delete;

  // The address is speech-dispatcher's default (SPEECHD_ADDRESS, else the user's socket); a
  // service not yet running is started the way libspeechd starts it.
  bool open() override;
  void close() override;
  long say(const char *text) override;
  void cancel() override;
  long last_finished() override;

private:
  // libspeechd's SPDConnection, an unnamed struct that cannot be declared ahead.
  void *connection = nullptr;
};
