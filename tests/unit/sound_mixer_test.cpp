// Tests of the sound sources, the soft clip and the mixer, played through a real ALSA device
// (the file plugin) and compared with what the mixer should have produced.
#include "sound/mixer.h"

#include "alsa_file_device.h"
#include "log_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <dlfcn.h>
#include <chrono>
#include <new>
#include <thread>
#include <vector>

// The replacements below pair malloc with free by design.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

// Counting allocator and lock counter: active only on a thread that asks for it, so the test can
// watch one call of the output callback.
namespace {
thread_local bool counting = false;
thread_local long allocations = 0, frees = 0, locks = 0;
} // namespace

void *operator new(std::size_t size) {
  if (counting)
    allocations++;
  if (void *p = std::malloc(size ? size : 1))
    return p;
  throw std::bad_alloc();
}
void *operator new[](std::size_t size) { return operator new(size); }
void operator delete(void *p) noexcept {
  if (counting && p)
    frees++;
  std::free(p);
}
void operator delete[](void *p) noexcept { operator delete(p); }
void operator delete(void *p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void *p, std::size_t) noexcept { operator delete(p); }

extern "C" int pthread_mutex_lock(pthread_mutex_t *mutex) {
  using lock_function = int (*)(pthread_mutex_t *);
  static lock_function real = (lock_function)dlsym(RTLD_NEXT, "pthread_mutex_lock");
  if (counting)
    locks++;
  return real(mutex);
}

namespace {

std::vector<int16_t> frames_of(vesk_sound_source &source, int limit = 100000) {
  std::vector<int16_t> out;
  int16_t a, b;
  while ((int)out.size() < limit * 2 && source.next_frame(&a, &b)) {
    out.push_back(a);
    out.push_back(b);
  }
  return out;
}

template <class Condition> bool wait_for(Condition condition, int seconds = 20) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (condition())
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return condition();
}

// Plays a fixed value on both channels for a count of frames, then ends; tells when it is gone.
class constant_source : public vesk_sound_source {
public:
  constant_source(int16_t first, int16_t second, int frames, std::atomic<int> *alive)
      : first(first), second(second), frames(frames), alive(alive) {
    if (alive)
      ++*alive;
  }
  ~constant_source() override {
    if (alive)
      --*alive;
  }
  int next_frame(int16_t *a, int16_t *b) override {
    if (frames-- <= 0)
      return 0;
    *a = first;
    *b = second;
    return 1;
  }
  int16_t first, second;
  int frames;
  std::atomic<int> *alive;
};

// Silent until the group is released; the source mixed first in a frame (the newest) latches the
// release for the whole frame, so every member starts on the same frame.
struct release_group {
  std::atomic<int> go{0};
  int latched = 0;
};
class latched_source : public constant_source {
public:
  latched_source(release_group &group, bool leader, int16_t first, int16_t second, int frames,
                 std::atomic<int> *alive)
      : constant_source(first, second, frames, alive), group(group), leader(leader) {}
  int next_frame(int16_t *a, int16_t *b) override {
    if (leader)
      group.latched = group.go;
    if (!group.latched) {
      *a = *b = 0;
      return 1;
    }
    return constant_source::next_frame(a, b);
  }
  release_group &group;
  bool leader;
};

} // namespace

TEST(SoundSources, ClickIs351FramesOfDecayingNoiseOnBothChannels) {
  vesk_click_source click;
  std::vector<int16_t> f = frames_of(click);
  ASSERT_EQ(f.size(), 351u * 2);
  long early = 0, late = 0;
  for (size_t i = 0; i < f.size(); i += 2) {
    EXPECT_EQ(f[i], f[i + 1]);
    (i < 100 ? early : late) += i < 100 || i >= f.size() - 100 ? std::abs(f[i]) : 0;
  }
  EXPECT_GT(early, 0);
  EXPECT_LT(late, early);
  // The call that finds the count at 1 reports the end; the source stays ended.
  int16_t a, b;
  EXPECT_EQ(click.next_frame(&a, &b), 0);
}

TEST(SoundSources, ToneIsATriangleWaveOf660Frames) {
  // Counted like the click: the call that finds the count at 1 ends it, so 661 gives 660 frames.
  vesk_tone_source tone;
  std::vector<int16_t> f = frames_of(tone);
  ASSERT_EQ(f.size(), 660u * 2);
  int previous = 0, turns = 0, highest = -100000, lowest = 100000;
  for (size_t i = 0; i < f.size(); i += 2) {
    EXPECT_EQ(f[i], f[i + 1]);
    int step = f[i] - previous;
    ASSERT_TRUE(step == 74 || step == -74) << "frame " << i / 2;
    if (i >= 4 && (step > 0) != (f[i - 2] - f[i - 4] > 0))
      turns++;
    previous = f[i];
    highest = std::max(highest, (int)f[i]);
    lowest = std::min(lowest, (int)f[i]);
  }
  EXPECT_EQ(f[0], 74);
  EXPECT_EQ(highest, 111 * 74); // the first level at or above 8192
  EXPECT_LE(lowest, -8192);
  // 15 ms of about 100 Hz: three turns.
  EXPECT_EQ(turns, 3);
}

TEST(SoundSources, PcmSourcesPlayWholeFramesAndCountThemselves) {
  const int16_t data[] = {1, -2, 3, -4, 5, -6, 7, -8};
  struct row {
    bool stereo;
    int size_bytes;
    std::vector<int16_t> expected;
  } rows[] = {
      {false, 0, {}},
      {false, 1, {}},
      {false, 3, {1, 1}},
      {false, 6, {1, 1, -2, -2, 3, 3}},
      {true, 3, {}},
      {true, 7, {1, -2}},
      {true, 16, {1, -2, 3, -4, 5, -6, 7, -8}},
  };
  for (const row &r : rows) {
    vesk_play_counter counter;
    {
      vesk_pcm_mono_source mono(data, r.size_bytes, &counter);
      vesk_pcm_stereo_source stereo(data, r.size_bytes, &counter);
      EXPECT_EQ(counter.count, 2);
      EXPECT_EQ(frames_of(r.stereo ? (vesk_sound_source &)stereo : mono), r.expected)
          << (r.stereo ? "stereo " : "mono ") << r.size_bytes;
    }
    EXPECT_EQ(counter.count, 0);
  }
}

TEST(SoftClip, KneesOfTheTable) {
  struct row {
    int sum, sample;
  } rows[] = {
      {0, 0},
      {16383, 16383},
      {16384, 16384},
      {32767, (32767 >> 2) + 0x3000},
      {32768, (32768 >> 3) + 0x4000},
      {98301, 26623}, // three full-scale sources
      {131072, (131072 >> 5) + 0x6000},
      {262143, (262143 >> 5) + 0x6000},
      {262144, 32767},
      {-16383, -16383},
      {-16384, -16384},
      {-32768, (-32768 >> 3) - 0x4000},
      {-40000, -21384},
      {-131072, (-131072 >> 5) - 0x5FFF},
      {-262143, (-262143 >> 5) - 0x5FFF},
      {-262144, -32767},
      {-3 * 32768, (-3 * 32768 >> 4) - 0x5000},
  };
  for (const row &r : rows)
    EXPECT_EQ(vesk_soft_clip(r.sum), r.sample) << r.sum;
  // Monotonic everywhere but one step: the knee at -131072 sits one above its neighbour
  // (0x5FFF there, not 0x6000).
  for (int a = -300000; a < 300000; a++) {
    if (a == -131072)
      continue;
    ASSERT_LE(vesk_soft_clip(a), vesk_soft_clip(a + 1)) << a;
  }
}

TEST(Mixer, WithAudioOffASourceIsFreedAtOnceAndStopComplains) {
  scoped_debug_log log(2);
  std::atomic<int> alive{0};
  add_sound_source(new constant_source(100, 100, 1000, &alive));
  EXPECT_EQ(alive, 0);
  stop_audio();
  EXPECT_TRUE(log.contains("Error in stop_audio(), audio not enabled.\n"));
}

TEST(Mixer, WithoutADeviceAudioStaysOffAndSaysWhy) {
  scoped_debug_log log(2);
  char pattern[] = "/tmp/quorveth-home-XXXXXX";
  setenv("HOME", mkdtemp(pattern), 1);
  unsetenv("ALSA_CONFIG_PATH");
  EXPECT_EQ(start_audio(), 0);
  EXPECT_EQ(vesk_audio_enabled(), 0);
  EXPECT_TRUE(log.contains("Error in start_audio_internal() - no device available.\n")) << log.text();
  // Nothing is left half-started: a second try fails the same way, not as "in progress".
  EXPECT_EQ(start_audio(), 0);
  EXPECT_EQ(log.count("no device available"), 2);
  rmdir(pattern);
}

class MixerDevice : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_EQ(start_audio(), 1); }
  void TearDown() override {
    if (vesk_audio_enabled())
      stop_audio();
  }
  alsa_file_device device;
};

TEST_F(MixerDevice, SecondStartIsRefused) {
  scoped_debug_log log(2);
  EXPECT_EQ(start_audio(), 0);
  EXPECT_TRUE(log.contains("Error in start_audio(), startup already in progress.\n") ||
              log.contains("Error in start_audio(), audio already enabled.\n"))
      << log.text();
  EXPECT_EQ(vesk_audio_enabled(), 1);
}

TEST_F(MixerDevice, AudioStartsAgainAfterAStopRightAfterTheStart) {
  // Whether or not the first buffer was played before the stop, sound can be switched on again.
  for (int i = 0; i < 5; i++) {
    stop_audio();
    ASSERT_EQ(start_audio(), 1) << i;
  }
}

TEST_F(MixerDevice, ClickToneAndPcmReachTheOutputAsMixed) {
  const int16_t stereo[] = {1000, -1000, 2000, -2000, 3000, -3000, 4000, -4000, 5000, -5000};
  vesk_play_counter counter;
  vesk_click_source click_copy;
  vesk_tone_source tone_copy;
  std::vector<int16_t> expected_click = frames_of(click_copy), expected_tone = frames_of(tone_copy);
  vesk_pcm_stereo_source stereo_copy(stereo, sizeof stereo, nullptr);
  std::vector<int16_t> expected_stereo = frames_of(stereo_copy);

  // One at a time, so each appears unmixed with the others.
  add_sound_source(new vesk_click_source);
  ASSERT_TRUE(wait_for([&] { return alsa_file_device::find(device.samples(), expected_click) >= 0; }));
  add_sound_source(new vesk_tone_source);
  ASSERT_TRUE(wait_for([&] { return alsa_file_device::find(device.samples(), expected_tone) >= 0; }));
  add_sound_source(new vesk_pcm_stereo_source(stereo, sizeof stereo, &counter));
  ASSERT_TRUE(wait_for([&] { return alsa_file_device::find(device.samples(), expected_stereo) >= 0; }));

  // The finished sources are freed by the next reap, on this thread.
  ASSERT_TRUE(wait_for([&] {
    reap_finished_sources();
    std::lock_guard<std::mutex> lock(counter.mutex);
    return counter.count == 0;
  }));
  std::vector<int16_t> all = device.samples();
  long click_at = alsa_file_device::find(all, expected_click);
  long tone_at = alsa_file_device::find(all, expected_tone);
  EXPECT_LT(click_at, tone_at);
  // Each sound ends in silence: nothing of it is played twice.
  for (long i = 0; i < 8; i++)
    EXPECT_EQ(all[(size_t)(click_at + 351 + i) * 2], 0) << i;
}

TEST_F(MixerDevice, SimultaneousSourcesAreSummedAndSoftClipped) {
  release_group group;
  std::atomic<int> alive{0};
  const int frames = 3000;
  // Channel one: three full-scale sources (98301); channel two: two of -20000 and a silent one.
  add_sound_source(new latched_source(group, false, 32767, -20000, frames, &alive));
  add_sound_source(new latched_source(group, false, 32767, -20000, frames, &alive));
  add_sound_source(new latched_source(group, true, 32767, 0, frames, &alive));
  group.go = 1;
  ASSERT_TRUE(wait_for([&] {
    reap_finished_sources();
    return alive == 0;
  }));
  std::vector<int16_t> mixed(frames * 2);
  for (int i = 0; i < frames; i++) {
    mixed[i * 2] = 26623;
    mixed[i * 2 + 1] = -21384;
  }
  ASSERT_TRUE(wait_for([&] { return alsa_file_device::find(device.samples(), mixed) >= 0; }));
  // No frame of partial sums: the three started and ended together.
  std::vector<int16_t> all = device.samples();
  long at = alsa_file_device::find(all, mixed);
  EXPECT_EQ(all[(size_t)(at - 1) * 2], 0);
  EXPECT_EQ(all[(size_t)(at + frames) * 2], 0);
}

TEST(Mixer, ExhaustedSourcesWaitForTheReapOffTheMixingThread) {
  std::atomic<int> alive{0};
  vesk_mixer mixer;
  mixer.push(new constant_source(7, 7, 2, &alive));
  mixer.push(new constant_source(-3, 5, 1, &alive));
  int16_t out[8];
  mixer.mix(out, 4);
  EXPECT_EQ(std::vector<int16_t>(out, out + 8), (std::vector<int16_t>{4, 12, 7, 7, 0, 0, 0, 0}));
  // Both ended inside the mix, yet nothing was deleted there.
  EXPECT_EQ(alive, 2);
  mixer.reap(false);
  EXPECT_EQ(alive, 0);
  mixer.push(new constant_source(1, 1, 100, &alive));
  mixer.reap(false);
  EXPECT_EQ(alive, 1);
  mixer.reap(true);
  EXPECT_EQ(alive, 0);
}

TEST_F(MixerDevice, CallbackAllocatesNothingAndLocksOncePerFrame) {
  std::atomic<int> alive{0};
  for (int i = 0; i < 4; i++)
    add_sound_source(new constant_source(1, 1, 1 << 30, &alive));
  std::vector<int16_t> out(vesk_audio_frames_per_buffer * 2);
  counting = true;
  int result = vesk_audio_output_callback(nullptr, out.data(), vesk_audio_frames_per_buffer, nullptr, 0, nullptr);
  counting = false;
  EXPECT_EQ(result, paContinue);
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(frees, 0);
  EXPECT_EQ(locks, vesk_audio_frames_per_buffer);
  EXPECT_EQ(out[0], 4);
  EXPECT_EQ(out.back(), 4);
  stop_audio();
  EXPECT_EQ(alive, 0);
}
