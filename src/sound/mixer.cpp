// The mixer: the active and finished source lists, the PortAudio stream and its callback.
// Lock order: the active list, then the finished list. Sources are deleted only off the audio thread.
#include "sound/mixer.h"

#include "support/log.h"

#include <atomic>
#include <mutex>

namespace {

// Read by the callback without a lock; atomics so the compiler cannot cache them.
std::atomic<int> audio_enabled{0};
std::atomic<int> startup_pending{0};
PaStream *stream = nullptr;

void report_audio_error(const char *function, const char *reason, PaError code) {
  if (vesk_debug_level > 1) {
    if (code != 0)
      format_message("Error in %s(), '%s' - err code %d '%s'.\n", function, reason, (int)code, Pa_GetErrorText(code));
    else
      format_message("Error in %s() - %s.\n", function, reason);
  }
  Pa_Terminate();
}

void delete_list(vesk_sound_source *list) {
  while (list) {
    vesk_sound_source *next = list->next;
    delete list;
    list = next;
  }
}

int start_audio_internal() {
  const char *reason = nullptr;
  PaError code = 0;
  PaStreamParameters parameters;
  PaDeviceIndex device;
  const PaDeviceInfo *info;

  code = Pa_Initialize();
  if (code != paNoError) {
    reason = "unable to initialize";
    goto failed;
  }
  device = Pa_GetDefaultOutputDevice();
  if (device == paNoDevice) {
    reason = "no device available";
    goto failed;
  }
  info = Pa_GetDeviceInfo(device);
  if (!info) {
    reason = "bad device index";
    goto failed;
  }
  parameters.device = device;
  parameters.channelCount = vesk_audio_channels;
  parameters.sampleFormat = paInt16;
  parameters.suggestedLatency = info->defaultLowOutputLatency;
  parameters.hostApiSpecificStreamInfo = nullptr;
  if (vesk_debug_level > 1) {
    format_message("Requested output latency = %.4f seconds.\n", parameters.suggestedLatency);
    format_message("%d frames per buffer.\n.\n", (int)vesk_audio_frames_per_buffer);
  }
  code = Pa_OpenStream(&stream, nullptr, &parameters, vesk_audio_sample_rate, vesk_audio_frames_per_buffer,
                       paClipOff | paDitherOff, vesk_audio_output_callback, nullptr);
  if (code != paNoError) {
    stream = nullptr;
    reason = "unable to open stream";
    goto failed;
  }
  startup_pending = 1;
  code = Pa_StartStream(stream);
  if (code != paNoError) {
    reason = "unable to start stream";
    goto failed;
  }
  return 1;

failed:
  // Pa_Terminate in the report also closes a stream that opened but did not start.
  report_audio_error("start_audio_internal", reason, code);
  audio_enabled = 0;
  startup_pending = 0;
  stream = nullptr;
  return 0;
}

} // namespace

int16_t vesk_soft_clip(int a) {
  // Right shifts of negative sums round toward minus infinity, as the knee expects.
  if (a >= 0) {
    if (a <= 16383)
      return (int16_t)a;
    if (a <= 32767)
      return (int16_t)((a >> 2) + 0x3000);
    if (a <= 65535)
      return (int16_t)((a >> 3) + 0x4000);
    if (a <= 131071)
      return (int16_t)((a >> 4) + 0x5000);
    if (a <= 262143)
      return (int16_t)((a >> 5) + 0x6000);
    return 32767;
  }
  if (a >= -16383)
    return (int16_t)a;
  if (a >= -32767)
    return (int16_t)((a >> 2) - 0x3000);
  if (a >= -65535)
    return (int16_t)((a >> 3) - 0x4000);
  if (a >= -131071)
    return (int16_t)((a >> 4) - 0x5000);
  if (a >= -262143)
    return (int16_t)((a >> 5) - 0x5FFF);
  return -32767;
}

vesk_mixer vesk_audio_mixer;

vesk_mixer::~vesk_mixer() {
  delete_list(active);
  delete_list(finished);
}

void vesk_mixer::push(vesk_sound_source *source) {
  std::lock_guard<std::mutex> lock(active_mutex);
  source->next = active;
  active = source;
}

void vesk_mixer::mix_frame(int16_t *first, int16_t *second) {
  int sum1 = 0, sum2 = 0;
  {
    std::lock_guard<std::mutex> lock(active_mutex);
    vesk_sound_source **link = &active;
    while (vesk_sound_source *source = *link) {
      int16_t a, b;
      if (source->next_frame(&a, &b)) {
        sum1 += a;
        sum2 += b;
        link = &source->next;
        continue;
      }
      *link = source->next;
      std::lock_guard<std::mutex> finished_lock(finished_mutex);
      source->next = finished;
      finished = source;
    }
  }
  *first = vesk_soft_clip(sum1);
  *second = vesk_soft_clip(sum2);
}

void vesk_mixer::mix(int16_t *out, unsigned long frame_count) {
  for (unsigned long i = 0; i < frame_count; i++, out += 2)
    mix_frame(&out[0], &out[1]);
}

void vesk_mixer::reap(bool active_too) {
  vesk_sound_source *doomed = nullptr;
  if (active_too) {
    std::lock_guard<std::mutex> lock(active_mutex);
    doomed = active;
    active = nullptr;
  }
  delete_list(doomed);
  {
    std::lock_guard<std::mutex> lock(finished_mutex);
    doomed = finished;
    finished = nullptr;
  }
  // Deleting outside the locks keeps the audio thread from waiting on destructors.
  delete_list(doomed);
}

int vesk_audio_output_callback(const void *, void *output, unsigned long frame_count,
                               const PaStreamCallbackTimeInfo *, PaStreamCallbackFlags, void *) {
  vesk_audio_mixer.mix(static_cast<int16_t *>(output), frame_count);
  startup_pending = 0;
  return audio_enabled ? paContinue : paComplete;
}

int start_audio() {
  if (startup_pending) {
    if (vesk_debug_level > 1)
      format_message("Error in start_audio(), startup already in progress.\n");
    return 0;
  }
  if (audio_enabled) {
    if (vesk_debug_level > 1)
      format_message("Error in start_audio(), audio already enabled.\n");
    return 0;
  }
  reap_finished_sources();
  audio_enabled = 1;
  return start_audio_internal();
}

void stop_audio() {
  if (!audio_enabled) {
    if (vesk_debug_level > 1)
      format_message("Error in stop_audio(), audio not enabled.\n");
    return;
  }
  audio_enabled = 0;
  release_audio();
  reap_finished_sources();
}

void release_audio() {
  if (!stream)
    return;
  PaError code = Pa_StopStream(stream);
  if (code != paNoError) {
    report_audio_error("release_audio", "unable to stop stream", code);
    return;
  }
  code = Pa_CloseStream(stream);
  if (code != paNoError) {
    report_audio_error("release_audio", "unable to close stream", code);
    return;
  }
  stream = nullptr;
  // A stream stopped before its first buffer never clears this itself, and every later start
  // would be refused as "in progress".
  startup_pending = 0;
}

void add_sound_source(vesk_sound_source *source) {
  if (!source)
    return;
  vesk_audio_mixer.push(source);
  reap_finished_sources();
}

// While audio is off nothing plays: every source goes, the active ones included.
void reap_finished_sources() { vesk_audio_mixer.reap(!audio_enabled); }

int vesk_audio_enabled() { return audio_enabled; }
