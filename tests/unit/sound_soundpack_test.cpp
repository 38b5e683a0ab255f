// Tests of the Ogg decoder and the sound cache on files made by sox and oggenc: refused formats,
// fades, the custom folder, hostile names, the limit of simultaneous plays.
#include "sound/mixer.h"
#include "sound/ogg_decoder.h"
#include "sound/soundpack.h"
#include "support/config_directory.h"

#include "alsa_file_device.h"
#include "log_fixture.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

// Makes name.ogg from a sox synth: seconds of a sine at the given rate and channel count, quiet
// enough that the decoded samples stay below the mixer's soft knee.
std::string make_ogg(const std::string &path, int rate, int channels, const std::string &seconds,
                     const char *tones = "sine 440") {
  std::string wav = path + ".wav";
  std::string synth = "synth " + seconds + " " + tones + (channels == 2 ? " sine 660" : "");
  std::string command = "mkdir -p \"$(dirname '" + path + "')\" && sox -n -r " + std::to_string(rate) + " -c " +
                        std::to_string(channels) + " -b 16 '" + wav + "' " + synth + " vol 0.3 && oggenc -Q -q 3 -s 1 -o '" +
                        path + "' '" + wav + "' && rm -f '" + wav + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return path;
}

// Sets the granule position of the file's last Ogg page (the length the stream claims) and
// mends that page's checksum, as a hostile server's file could.
std::string with_last_granule(std::string file, int64_t granule) {
  size_t page = file.rfind("OggS");
  size_t length = 27 + (unsigned char)file[page + 26];
  for (int i = 0; i < (unsigned char)file[page + 26]; i++)
    length += (unsigned char)file[page + 27 + i];
  for (int i = 0; i < 8; i++)
    file[page + 6 + i] = (char)(granule >> (8 * i));
  for (int i = 0; i < 4; i++)
    file[page + 22 + i] = 0;
  uint32_t crc = 0;
  for (size_t i = page; i < page + length; i++) {
    crc ^= (uint32_t)(unsigned char)file[i] << 24;
    for (int bit = 0; bit < 8; bit++)
      crc = crc & 0x80000000u ? (crc << 1) ^ 0x04c11db7u : crc << 1;
  }
  for (int i = 0; i < 4; i++)
    file[page + 22 + i] = (char)(crc >> (8 * i));
  return file;
}

std::vector<int16_t> decode(const std::string &path) {
  vesk_decoded_audio audio;
  EXPECT_EQ(vesk_ogg_decode_from_file_to_memory(path.c_str(), 1 << 24, &audio), vesk_ogg_ok) << path;
  std::vector<int16_t> out(audio.samples, audio.samples + audio.size_bytes / 2);
  std::free(audio.samples);
  return out;
}

// One configuration directory for the process (it cannot change once set up) under a temporary
// HOME; the cache lives for the process too, so each test uses sound names of its own.
class SoundPack : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/quorveth-soundpack-XXXXXX";
    home = mkdtemp(pattern);
    setenv("HOME", home.c_str(), 1);
    ASSERT_TRUE(vesk_client_set_up_config_directory("Quorveth"));
    config = vesk_client_get_config_directory();
    pack = config + "/soundpack/";
  }
  static void TearDownTestSuite() { std::system(("rm -rf '" + home + "'").c_str()); }

  static std::string home, config, pack;
  scoped_debug_log log{3};
};
std::string SoundPack::home, SoundPack::config, SoundPack::pack;

} // namespace

TEST_F(SoundPack, DecoderResultsForEachKindOfFile) {
  make_ogg(pack + "mono.ogg", 44100, 1, "0.2");
  write_file(pack + "text.ogg", "this is not an ogg file at all, only words\n");
  std::string whole = read_file(make_ogg(pack + "whole.ogg", 44100, 1, "1"));
  write_file(pack + "cut_header.ogg", whole.substr(0, 100));
  write_file(pack + "claims_less.ogg", with_last_granule(whole, 1000));
  struct row {
    std::string file;
    long max;
    int result;
    const char *message;
  } rows[] = {
      {"mono.ogg", 1 << 20, vesk_ogg_ok, nullptr},
      {"mono.ogg", 1023, vesk_ogg_too_large, "max size smaller than 1024 bytes."},
      {"mono.ogg", 17639, vesk_ogg_too_large, "file is too large for constraint, estimated size 17640."},
      {"missing.ogg", 1 << 20, vesk_ogg_cannot_open, "unable to open file '"},
      {"text.ogg", 1 << 20, vesk_ogg_bad_format, "not an Ogg bitstream?"},
      {"cut_header.ogg", 1 << 20, vesk_ogg_bad_format, "not an Ogg bitstream?"},
      // The stream claims fewer samples than it holds: what lies past the claim is dropped.
      {"claims_less.ogg", 1 << 20, vesk_ogg_ok, "read data past end of buffer?  Got "},
  };
  for (const row &r : rows) {
    vesk_decoded_audio audio;
    EXPECT_EQ(vesk_ogg_decode_from_file_to_memory((pack + r.file).c_str(), r.max, &audio), r.result) << r.file;
    if (r.message) {
      EXPECT_TRUE(log.contains(r.message)) << r.file << ": " << r.message;
    }
    if (r.result == vesk_ogg_ok) {
      EXPECT_EQ(audio.rate, 44100);
      EXPECT_EQ(audio.channels, 1);
      EXPECT_EQ(audio.size_bytes, r.file == "mono.ogg" ? 8820 * 2 : 2000) << r.file;
    } else {
      EXPECT_EQ(audio.samples, nullptr);
    }
    std::free(audio.samples);
  }
  // Said once for the file, however many blocks ran past: a long stream cannot flood the log.
  EXPECT_EQ(log.count("read data past end of buffer?"), 1);
}

TEST_F(SoundPack, AStreamWithoutALengthIsADecodeFailure) {
  // Read through a pipe the stream cannot seek, so the library has no length to give: its
  // negative error code must not become an allocation size.
  std::string bytes = read_file(make_ogg(pack + "piped.ogg", 44100, 2, "0.5"));
  std::string fifo = pack + "pipe.ogg";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&] { write_file(fifo, bytes); });
  vesk_decoded_audio audio;
  EXPECT_EQ(vesk_ogg_decode_from_file_to_memory(fifo.c_str(), 1 << 24, &audio), vesk_ogg_bad_format);
  EXPECT_EQ(audio.samples, nullptr);
  EXPECT_TRUE(log.contains("unable to fetch the stream length."));
  // Let the writer finish whatever the decoder did not read.
  int drain = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  writer.join();
  close(drain);
}

TEST_F(SoundPack, UnusableFilesAreRefusedOnceForTheRun) {
  make_ogg(pack + "slow.ogg", 22050, 1, "0.2");
  make_ogg(pack + "long.ogg", 44100, 2, "10.5");
  struct row {
    const char *name;
    const char *message;
  } rows[] = {
      {"slow", "had unusable sample rate 22050."},
      {"long", "exceeds available decode space."},
  };
  for (const row &r : rows) {
    EXPECT_EQ(vesk_soundpack::get_sound_data(r.name), nullptr);
    EXPECT_TRUE(log.contains(r.message)) << r.name;
    EXPECT_TRUE(log.contains(std::string("file 'soundpack/") + r.name + ".ogg' failed decode.")) << r.name;
    // Never tried again in this run, even with the file mended.
    make_ogg(pack + r.name + ".ogg", 44100, 1, "0.2");
    int before = log.count(r.message);
    EXPECT_EQ(vesk_soundpack::get_sound_data(r.name), nullptr);
    EXPECT_EQ(log.count(r.message), before);
  }
}

TEST_F(SoundPack, FadesOnANormalSoundAndNoneOnAShortOne) {
  struct row {
    const char *name;
    int channels;
    const char *seconds;
    int fade; // samples faded at each end, 0 for none
  } rows[] = {
      {"short_mono", 1, "100s", 0}, // 100 frames: 220 samples would not fit
      {"normal_mono", 1, "0.3", 220},
      {"normal_stereo", 2, "0.3", 441},
  };
  for (const row &r : rows) {
    std::string path = make_ogg(pack + r.name + ".ogg", 44100, r.channels, r.seconds);
    std::vector<int16_t> raw = decode(path);
    vesk_sound_effect *entry = vesk_soundpack::get_sound_data(r.name);
    ASSERT_NE(entry, nullptr) << r.name;
    EXPECT_EQ(entry->state, vesk_sound_effect::loaded);
    EXPECT_EQ(entry->channels, r.channels);
    ASSERT_EQ(entry->size_bytes, (long)raw.size() * 2) << r.name;
    std::vector<int16_t> expected = raw;
    long count = (long)raw.size();
    for (long i = 0; i < r.fade; i++) {
      expected[i] = (int16_t)(i * raw[i] / r.fade);
      expected[count - 1 - i] = (int16_t)(i * raw[count - 1 - i] / r.fade);
    }
    EXPECT_EQ(std::vector<int16_t>(entry->samples, entry->samples + count), expected) << r.name;
    if (r.fade) {
      EXPECT_EQ(entry->samples[0], 0);
      EXPECT_EQ(entry->samples[count - 1], 0);
      EXPECT_NE(entry->samples[r.fade + 10], 0);
    }
    EXPECT_TRUE(log.contains(std::string("loaded sound 'soundpack/") + r.name + ".ogg'."));
  }
}

TEST_F(SoundPack, TheCustomFolderWinsAndFurtherWordsAreIgnored) {
  make_ogg(pack + "demo/door.ogg", 44100, 1, "0.2");
  make_ogg(pack + "custom/door.ogg", 44100, 2, "0.2");
  make_ogg(pack + "demo/bell.ogg", 44100, 1, "0.2");
  vesk_sound_effect *door = vesk_soundpack::get_sound_data("demo/door");
  ASSERT_NE(door, nullptr);
  EXPECT_EQ(door->state, vesk_sound_effect::loaded_custom);
  EXPECT_EQ(door->channels, 2);
  EXPECT_TRUE(log.contains("got custom sound 'demo/door'."));
  vesk_sound_effect *bell = vesk_soundpack::get_sound_data("demo/bell");
  ASSERT_NE(bell, nullptr);
  EXPECT_EQ(bell->state, vesk_sound_effect::loaded);
  EXPECT_TRUE(log.contains("unable to open custom soundpack file 'soundpack/demo/bell.ogg'.  Falling back"));
  // The payload's first word names the sound; the rest is ignored (sound off: nothing plays).
  vesk_soundpack::parse_audio_tag("demo/door\tcreaks open slowly");
  vesk_soundpack::parse_audio_tag("demo/bell rings");
  EXPECT_FALSE(log.contains("no sound available"));
}

TEST_F(SoundPack, MissingSoundsAreLookedForAgainAndNamesStayInsideThePack) {
  vesk_soundpack::parse_audio_tag("");
  EXPECT_TRUE(log.contains("file 'soundpack/.ogg' not found."));
  EXPECT_TRUE(log.contains("vesk_soundpack::parse_audio_tag - no sound available for ''\n"));

  EXPECT_EQ(vesk_soundpack::get_sound_data("demo/late"), nullptr);
  EXPECT_TRUE(log.contains("file 'soundpack/demo/late.ogg' not found."));
  make_ogg(pack + "demo/late.ogg", 44100, 1, "0.1");
  EXPECT_NE(vesk_soundpack::get_sound_data("demo/late"), nullptr);

  // Real sound files outside the pack that a hostile name would reach.
  make_ogg(config + "/outside.ogg", 44100, 1, "0.1");
  make_ogg(home + "/abs.ogg", 44100, 1, "0.1");
  std::string absolute = home + "/abs";
  for (std::string name : {std::string("../outside"), std::string("demo/../../outside"), absolute,
                           std::string("x/../outside"), std::string("..")}) {
    std::string before = log.text();
    vesk_soundpack::parse_audio_tag((name + " trailing words").c_str());
    std::string added = log.text().substr(before.size());
    EXPECT_NE(added.find("no sound available for '" + name + " trailing words'"), std::string::npos) << name;
    EXPECT_EQ(added.find("loaded sound"), std::string::npos) << name;
    EXPECT_EQ(added.find("got custom sound"), std::string::npos) << name;
  }
}

TEST_F(SoundPack, AFourthSimultaneousPlayIsDropped) {
  alsa_file_device device;
  // Nine seconds: the reader drains far faster than real time, yet not that fast.
  make_ogg(pack + "nine_seconds.ogg", 44100, 1, "9");
  vesk_sound_effect *entry = vesk_soundpack::get_sound_data("nine_seconds");
  ASSERT_NE(entry, nullptr);
  ASSERT_EQ(start_audio(), 1);
  for (int i = 0; i < 4; i++)
    vesk_soundpack::parse_audio_tag("nine_seconds");
  EXPECT_EQ(log.count("too many simultaneous playouts of 'soundpack/nine_seconds.ogg'"), 1);
  {
    std::lock_guard<std::mutex> lock(entry->counter.mutex);
    EXPECT_EQ(entry->counter.count, 3);
  }
  stop_audio();
  EXPECT_EQ(entry->counter.count, 0);
}

TEST_F(SoundPack, APlayedSoundReachesTheOutputAsDecoded) {
  alsa_file_device device;
  make_ogg(pack + "demo/hit.ogg", 44100, 2, "0.15", "sine 300");
  vesk_sound_effect *entry = vesk_soundpack::get_sound_data("demo/hit");
  ASSERT_NE(entry, nullptr);
  std::vector<int16_t> expected(entry->samples, entry->samples + entry->size_bytes / 2);
  ASSERT_EQ(start_audio(), 1) << log.text();
  vesk_soundpack::parse_audio_tag("demo/hit");
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (alsa_file_device::find(device.samples(), expected) < 0 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_GE(alsa_file_device::find(device.samples(), expected), 0);
  stop_audio();
}

TEST_F(SoundPack, ManyNamesOfOneFileStopAtTheCacheBound) {
  // Every "folderN/door" reaches the custom door: without a bound each would keep a buffer of
  // its own for the rest of the run.
  make_ogg(pack + "custom/door.ogg", 44100, 2, "9.9");
  vesk_sound_effect *first = vesk_soundpack::get_sound_data("folder0/door");
  ASSERT_NE(first, nullptr);
  long each = first->size_bytes;
  long fit = vesk_soundpack::max_cache_bytes / each + 1;
  int loaded = 1;
  for (long i = 1; i < fit + 20; i++)
    loaded += vesk_soundpack::get_sound_data(("folder" + std::to_string(i) + "/door").c_str()) != nullptr;
  EXPECT_LE(loaded, fit);
  EXPECT_GE(loaded, fit - 2);
  EXPECT_EQ(log.count("Warning in vesk_soundpack::get_sound_data() - sound cache holds "), 1);
  // What was loaded before the bound still plays.
  EXPECT_EQ(vesk_soundpack::get_sound_data("folder0/door"), first);
}
