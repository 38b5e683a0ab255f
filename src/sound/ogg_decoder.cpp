// The Ogg Vorbis decoder of the sound pack: the whole stream into one buffer of a size known
// before decoding, never larger than the caller allows.
#include "sound/ogg_decoder.h"

#include "support/log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vorbis/vorbisfile.h>

namespace {

const int sound_file_reader = 8; // log facility

void warn(const char *text, int category) {
  log_message(text, category, sound_file_reader);
}

} // namespace

int vesk_ogg_decode_from_file_to_memory(const char *path, long max_bytes, vesk_decoded_audio *out) {
  char message[1024];
  if (max_bytes < 1024) {
    warn("vesk_ogg_decode_from_file_to_memory() - max size smaller than 1024 bytes.", VESK_LOG_FAILURE);
    return vesk_ogg_too_large;
  }
  FILE *file = path ? std::fopen(path, "rb") : nullptr;
  if (!file) {
    std::snprintf(message, sizeof message,
                  "Warning in vesk_ogg_decode_from_file_to_memory() - unable to open file '%s'.", path ? path : "");
    warn(message, VESK_LOG_WARN);
    return vesk_ogg_cannot_open;
  }
  OggVorbis_File vf;
  if (ov_open(file, &vf, nullptr, 0) != 0) {
    warn("Warning in vesk_ogg_decode_from_file_to_memory() - not an Ogg bitstream?", VESK_LOG_WARN);
    std::fclose(file);
    return vesk_ogg_bad_format;
  }
  // From here on ov_clear closes the file.
  vorbis_info *info = ov_info(&vf, -1);
  if (!info || info->channels < 1) {
    warn("Warning in vesk_ogg_decode_from_file_to_memory() - unable to fetch vfile info.", VESK_LOG_WARN);
    ov_clear(&vf);
    return vesk_ogg_bad_format;
  }
  out->rate = (int)info->rate;
  out->channels = info->channels;
  // A negative total is an error code of the library, not a length: no allocation from it.
  ogg_int64_t frames = ov_pcm_total(&vf, -1);
  if (frames < 0) {
    warn("Warning in vesk_ogg_decode_from_file_to_memory() - unable to fetch the stream length.", VESK_LOG_WARN);
    ov_clear(&vf);
    return vesk_ogg_bad_format;
  }
  long frame_bytes = (long)info->channels * 2;
  if (frames > max_bytes / frame_bytes) {
    // Compared by division: the product of a hostile length could overflow.
    long estimate = frames > (ogg_int64_t)(0x7FFFFFFFFFFFFFFFLL / frame_bytes) ? 0x7FFFFFFFFFFFFFFFL
                                                                               : (long)(frames * frame_bytes);
    std::snprintf(message, sizeof message,
                  "Warning in vesk_ogg_decode_from_file_to_memory() - file is too large for constraint, estimated size %ld.",
                  estimate);
    warn(message, VESK_LOG_WARN);
    ov_clear(&vf);
    return vesk_ogg_too_large;
  }
  long expected = (long)frames * frame_bytes;
  char *buffer = static_cast<char *>(std::malloc(expected > 0 ? (size_t)expected : 1));
  if (!buffer) {
    warn("Error in vesk_ogg_decode_from_file_to_memory() - unable to allocate the decode buffer.", VESK_LOG_ALLOC);
    ov_clear(&vf);
    return vesk_ogg_bad_format;
  }
  long total = 0;
  bool overrun_reported = false;
  char block[4096];
  int bitstream = 0;
  for (;;) {
    long n = ov_read(&vf, block, sizeof block, 0, 2, 1, &bitstream);
    if (n == 0)
      break;
    if (n < 0) {
      warn("Warning in vesk_ogg_decode_from_file_to_memory() - error in ogg bitstream.", VESK_LOG_WARN);
      std::free(buffer);
      ov_clear(&vf);
      return vesk_ogg_bad_format;
    }
    long fits = n;
    if (total + n > expected) {
      fits = expected > total ? expected - total : 0;
      // Once per file: a stream far longer than its header says would otherwise flood the log.
      if (!overrun_reported) {
        std::snprintf(message, sizeof message,
                      "Warning in vesk_ogg_decode_from_file_to_memory() - read data past end of buffer?  Got %ld, expected %ld.",
                      total + n, expected);
        warn(message, VESK_LOG_NETWORK);
        overrun_reported = true;
      }
    }
    std::memcpy(buffer + total, block, (size_t)fits);
    total += fits;
  }
  if (total != expected) {
    std::snprintf(message, sizeof message,
                  "Warning in vesk_ogg_decode_from_file_to_memory() - done reading, total size %ld, expected %ld.", total,
                  expected);
    warn(message, VESK_LOG_NETWORK);
  }
  out->samples = reinterpret_cast<int16_t *>(buffer);
  out->size_bytes = total;
  ov_clear(&vf);
  return vesk_ogg_ok;
}
