// Everything the mixer can play: the source base, the play counter shared with the sound cache,
// the synthesised click and tone, and the mono and stereo sources over decoded PCM.
#pragma once

#include <cstdint>
#include <mutex>

// Anything the mixer can play. Made on the heap by whoever plays a sound; once handed to
// add_sound_source the mixer owns it and deletes it (never on the audio thread).
class vesk_sound_source {
public:
  virtual ~vesk_sound_source() = default;
  // Non-zero with a frame in *first and *second; 0 when the source is exhausted (the values are
  // then not used). Runs on the audio thread: must not allocate, free or block.
  virtual int next_frame(int16_t *first, int16_t *second) = 0;

  // The mixer list that holds this source.
  vesk_sound_source *next = nullptr;
};

// How many PCM sources are playing one cached buffer; the sound cache reads it to limit
// simultaneous plays.
struct vesk_play_counter {
  std::mutex mutex;
  int count = 0;
};

// 352 frames (about 8 ms) of decaying filtered noise: the press of a button.
class vesk_click_source : public vesk_sound_source {
public:
  int next_frame(int16_t *first, int16_t *second) override;

  int remaining = 352;
  int total = 352;
  int filter_state = 0;
  int noise_state = 689052;
};

// 661 frames (15 ms) of a triangle wave of amplitude 8192, about 100 Hz: the automap's thump.
class vesk_tone_source : public vesk_sound_source {
public:
  int next_frame(int16_t *first, int16_t *second) override;

  int remaining = 661;
  int total = 661;
  int limit = 8192;
  int step = 74;
  int16_t level = 0;
};

// 16-bit PCM from a buffer that outlives the source (the sound cache's). The counter, when
// given, counts this source for as long as it exists.
class vesk_pcm_source : public vesk_sound_source {
public:
  vesk_pcm_source(const int16_t *samples, int size_bytes, vesk_play_counter *counter);
  ~vesk_pcm_source() override;

  const int16_t *samples;
  int size_bytes;
  int position = 0; // in bytes
  vesk_play_counter *counter;
};

// One sample per frame, to both channels.
class vesk_pcm_mono_source : public vesk_pcm_source {
public:
  using vesk_pcm_source::vesk_pcm_source;
  int next_frame(int16_t *first, int16_t *second) override;
};

// Interleaved pairs: the first sample to the first channel.
class vesk_pcm_stereo_source : public vesk_pcm_source {
public:
  using vesk_pcm_source::vesk_pcm_source;
  int next_frame(int16_t *first, int16_t *second) override;
};
