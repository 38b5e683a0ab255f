// The mixer's cost per output frame with four active sources (two mono and two stereo PCM
// sources over ten seconds of sound each). Prints "figure: mixer_ns_per_frame <ns>".
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "sound/mixer.h"

namespace {

double thread_seconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

} // namespace

int main() {
  const int frames = 10 * vesk_audio_sample_rate;
  std::vector<int16_t> mono(frames), stereo(frames * 2);
  for (int i = 0; i < frames; i++) {
    mono[i] = (int16_t)((i * 37) % 20000 - 10000);
    stereo[i * 2] = (int16_t)((i * 53) % 30000 - 15000);
    stereo[i * 2 + 1] = (int16_t)(-stereo[i * 2]);
  }
  std::vector<int16_t> out(vesk_audio_frames_per_buffer * 2);
  std::vector<double> runs;
  long checksum = 0;
  for (int run = 0; run < 7; run++) {
    vesk_mixer mixer;
    vesk_play_counter counter;
    mixer.push(new vesk_pcm_mono_source(mono.data(), frames * 2, &counter));
    mixer.push(new vesk_pcm_stereo_source(stereo.data(), frames * 4, &counter));
    mixer.push(new vesk_pcm_mono_source(mono.data(), frames * 2, &counter));
    mixer.push(new vesk_pcm_stereo_source(stereo.data(), frames * 4, &counter));
    // Whole buffers, as the output callback asks for them, while all four still play.
    int buffers = frames / vesk_audio_frames_per_buffer;
    double start = thread_seconds();
    for (int b = 0; b < buffers; b++) {
      mixer.mix(out.data(), vesk_audio_frames_per_buffer);
      checksum += out[b % out.size()];
    }
    runs.push_back((thread_seconds() - start) * 1e9 / ((double)buffers * vesk_audio_frames_per_buffer));
  }
  std::sort(runs.begin(), runs.end());
  std::fprintf(stderr, "mixer: fastest %.1f ns, slowest %.1f ns per frame (checksum %ld)\n", runs.front(),
               runs.back(), checksum);
  std::printf("figure: mixer_ns_per_frame %.1f\n", runs[runs.size() / 2]);
  return 0;
}
