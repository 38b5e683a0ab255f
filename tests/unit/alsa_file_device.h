// Test helper: makes ALSA's default output a file plugin writing into a FIFO that a reader
// thread drains at a bounded pace, so playback is paced and everything played can be searched.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "test_files.h"

class alsa_file_device {
public:
  alsa_file_device() {
    char pattern[] = "/tmp/quorveth-alsa-XXXXXX";
    char *dir = mkdtemp(pattern);
    directory = dir ? dir : "/tmp";
    fifo_path = directory + "/out.raw";
    config_path = directory + "/asound.conf";
    mkfifo(fifo_path.c_str(), 0600);
    write_file(config_path, "pcm.!default { type file slave { pcm { type null } } file \"" + fifo_path +
                                "\" format \"raw\" }\n");
    setenv("ALSA_CONFIG_PATH", config_path.c_str(), 1);
    descriptor = open(fifo_path.c_str(), O_RDONLY | O_NONBLOCK);
    reader = std::thread([this] { drain(); });
  }
  ~alsa_file_device() {
    stop = true;
    reader.join();
    close(descriptor);
    unlink(fifo_path.c_str());
    unlink(config_path.c_str());
    rmdir(directory.c_str());
  }

  // Interleaved stereo samples received so far (at most a cap; the rest is drained and dropped).
  std::vector<int16_t> samples() {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<int16_t> out(bytes.size() / 2);
    if (!out.empty())
      std::memcpy(out.data(), bytes.data(), out.size() * 2);
    return out;
  }

  // Index of the first frame where the expected interleaved sequence starts, or -1.
  static long find(const std::vector<int16_t> &haystack, const std::vector<int16_t> &needle) {
    if (needle.empty() || haystack.size() < needle.size())
      return -1;
    for (size_t i = 0; i + needle.size() <= haystack.size(); i += 2)
      if (std::equal(needle.begin(), needle.end(), haystack.begin() + i))
        return (long)(i / 2);
    return -1;
  }

  std::string directory, fifo_path, config_path;

private:
  void drain() {
    char block[16384];
    while (!stop) {
      ssize_t n = read(descriptor, block, sizeof block);
      if (n > 0) {
        std::lock_guard<std::mutex> lock(mutex);
        if (bytes.size() < cap)
          bytes.insert(bytes.end(), block, block + n);
      }
      // About 16 MB/s at most: far faster than real time, yet no flood of silence.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  static const size_t cap = 64 << 20;
  int descriptor = -1;
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::vector<char> bytes;
  std::thread reader;
};
