// Fuzzes the sound pack's Ogg Vorbis decoder with arbitrary files, then the fades on whatever it
// decoded, and the sound name check on the same bytes as a "sound" payload.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "sound/ogg_decoder.h"
#include "sound/soundpack.h"
#include "support/log.h"

namespace {

int memory_file = -1;
char memory_path[64];

// Random bytes almost never pass the Vorbis headers: an empty corpus gets two real sounds.
void seed_corpus(const char *dir) {
  DIR *d = opendir(dir);
  if (!d)
    return;
  int entries = 0;
  while (dirent *e = readdir(d))
    entries += e->d_name[0] != '.';
  closedir(d);
  if (entries)
    return;
  std::string base = std::string(dir) + "/seed";
  std::string command = "sox -n -r 44100 -c 1 -b 16 " + base + "1.wav synth 0.05 sine 440 2>/dev/null && "
                        "oggenc -Q -s 1 -o " + base + "1.ogg " + base + "1.wav && "
                        "sox -n -r 22050 -c 2 -b 16 " + base + "2.wav synth 0.05 sine 440 sine 660 2>/dev/null && "
                        "oggenc -Q -s 1 -o " + base + "2.ogg " + base + "2.wav; rm -f " + base + "1.wav " + base + "2.wav";
  if (std::system(command.c_str()) != 0)
    std::fprintf(stderr, "ogg_decoder_fuzz: could not make seed sounds\n");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  vesk_debug_level = 0;
  vesk_logging_enabled = 0;
  for (int i = 1; i < *argc; i++)
    if ((*argv)[i][0] != '-')
      seed_corpus((*argv)[i]);
  // The decoder reads a path: a memory file keeps the disk out of every run.
  memory_file = memfd_create("ogg_decoder_fuzz", 0);
  std::snprintf(memory_path, sizeof memory_path, "/proc/self/fd/%d", memory_file);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (ftruncate(memory_file, 0) != 0 || pwrite(memory_file, data, size, 0) != (ssize_t)size)
    return 0;
  // The first byte picks a small limit now and then, so "too large" and cut reads happen too.
  long limit = size && data[0] % 4 == 0 ? 1024 + data[0] * 16 : (long)vesk_soundpack::max_decoded_bytes;
  vesk_decoded_audio audio;
  if (vesk_ogg_decode_from_file_to_memory(memory_path, limit, &audio) == vesk_ogg_ok) {
    if (audio.size_bytes > limit)
      std::abort();
    vesk_apply_fades(audio.samples, audio.size_bytes, audio.rate, audio.channels, 5);
    std::free(audio.samples);
  }
  std::string name(reinterpret_cast<const char *>(data), size);
  name = name.c_str();
  if (vesk_soundpack::name_is_safe(name.c_str()) &&
      (name[0] == '/' || name == ".." || name.find("/../") != std::string::npos || name.rfind("../", 0) == 0 ||
       (name.size() >= 3 && name.compare(name.size() - 3, 3, "/..") == 0)))
    std::abort();
  return 0;
}
