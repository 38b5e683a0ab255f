// Decoding an Ogg Vorbis file into 16-bit PCM in memory (libvorbisfile).
#pragma once

#include <cstdint>

struct vesk_decoded_audio {
  int16_t *samples = nullptr; // little-endian, interleaved when stereo; malloc'd, the caller frees
  long size_bytes = 0;
  int rate = 0;
  int channels = 0;
};

enum {
  vesk_ogg_ok = 0,
  vesk_ogg_cannot_open = 1,
  vesk_ogg_bad_format = 2, // also any decode error
  vesk_ogg_too_large = 3,
};

// Decodes the whole file when it fits in max_bytes; one of the results above.
int vesk_ogg_decode_from_file_to_memory(const char *path, long max_bytes, vesk_decoded_audio *out);
