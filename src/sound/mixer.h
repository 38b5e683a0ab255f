// The audio output: one PortAudio stream (44100 Hz, stereo, 16-bit, 1024 frames per buffer)
// whose callback mixes every active sound source, and the calls that start and stop it.
#pragma once

#include "sound/sound_sources.h"

#include <cstdint>
#include <mutex>
#include <portaudio.h>

enum {
  vesk_audio_sample_rate = 44100,
  vesk_audio_channels = 2,
  vesk_audio_frames_per_buffer = 1024,
};

// 1 when the stream runs; 0 with the reason logged and audio left off.
int start_audio();
// Stops and closes the stream and frees every source.
void stop_audio();
// Stops and closes the stream (also at program exit). A failure leaves the stream in place.
void release_audio();
// Any thread: the mixer takes the source over. With audio off it is freed at once.
void add_sound_source(vesk_sound_source *source);
// Frees the sources that finished playing (all of them while audio is off); not on the audio thread.
void reap_finished_sources();
// 1 while audio is enabled.
int vesk_audio_enabled();

// The sum of one channel over all sources, brought into 16 bits with a soft knee.
int16_t vesk_soft_clip(int sum);

// The two source lists. Lock order: the active list, then the finished list.
class vesk_mixer {
public:
  ~vesk_mixer();
  // Pushes the source at the head of the active list.
  void push(vesk_sound_source *source);
  // Mixes one frame of every active source into *first and *second under one lock of the active
  // list; exhausted sources move to the finished list. Allocates and frees nothing.
  void mix_frame(int16_t *first, int16_t *second);
  // frame_count interleaved stereo frames.
  void mix(int16_t *out, unsigned long frame_count);
  // Deletes the finished sources, and the active ones too when asked; not on the audio thread.
  void reap(bool active_too);

private:
  std::mutex active_mutex;
  vesk_sound_source *active = nullptr; // newest first
  std::mutex finished_mutex;
  vesk_sound_source *finished = nullptr;
};

// The process-wide mixer that the output callback plays.
extern vesk_mixer vesk_audio_mixer;

// The output callback registered with PortAudio: mixes frame_count interleaved stereo frames.
int vesk_audio_output_callback(const void *input, void *output, unsigned long frame_count,
                               const PaStreamCallbackTimeInfo *time_info, PaStreamCallbackFlags status_flags,
                               void *user_data);
