// The click, tone and PCM sources; each next_frame runs on the audio thread.
#include "sound/sound_sources.h"

// The envelope remaining * 2048 / total falls from 2048 toward 0 and scales noise of -2048 to
// 2047; subtracting filter_state >> 4 leaks a sixteenth each frame, so the sum decays.
int vesk_click_source::next_frame(int16_t *first, int16_t *second) {
  // The noise generator wraps around in 32 bits.
  noise_state = (int)((uint32_t)noise_state * 1103515245u + 12345u);
  filter_state += (remaining * 2048 / total) * ((noise_state & 0xFFF) - 2048) - (filter_state >> 4);
  int16_t value = (int16_t)(filter_state / 4096);
  *first = value;
  *second = value;
  // Tested before the decrement: from 352, calls 1 to 351 return non-zero and call 352 returns 0.
  return remaining-- >= 2;
}

int vesk_tone_source::next_frame(int16_t *first, int16_t *second) {
  level = (int16_t)(level + step);
  // The turn comes after the crossing step has been output, so with step 74 the level peaks at
  // 8214, not 8192.
  if (level >= limit)
    step = -step;
  else if (-limit >= level)
    step = -step;
  *first = level;
  *second = level;
  return remaining-- >= 2;
}

vesk_pcm_source::vesk_pcm_source(const int16_t *samples, int size_bytes, vesk_play_counter *counter)
    : samples(samples), size_bytes(size_bytes), counter(counter) {
  if (counter) {
    std::lock_guard<std::mutex> lock(counter->mutex);
    counter->count++;
  }
}

vesk_pcm_source::~vesk_pcm_source() {
  if (counter) {
    std::lock_guard<std::mutex> lock(counter->mutex);
    counter->count--;
  }
}

int vesk_pcm_mono_source::next_frame(int16_t *first, int16_t *second) {
  if (size_bytes - position < 2)
    return 0;
  int16_t value = samples[position / 2];
  *first = value;
  *second = value;
  position += 2;
  return 1;
}

int vesk_pcm_stereo_source::next_frame(int16_t *first, int16_t *second) {
  // A trailing partial frame of 1 to 3 bytes is never played.
  if (size_bytes - position < 4)
    return 0;
  *first = samples[position / 2];
  *second = samples[position / 2 + 1];
  position += 4;
  return 1;
}
