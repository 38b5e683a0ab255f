// The sound cache: names to decoded buffers, loaded on first request from the custom folder or
// the sound pack, and the hand-over of a PCM source on the buffer to the mixer.
#include "sound/soundpack.h"

#include "sound/mixer.h"
#include "sound/ogg_decoder.h"
#include "support/config_directory.h"
#include "support/log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace {

// The cache: a list, newest first, that lives for the whole run.
std::mutex cache_mutex;
// forget is called only on entries still in the not_loaded state; loaded and unusable entries stay
// listed.
vesk_sound_effect *cache = nullptr;
long cache_bytes = 0;
// Set once the full-cache warning has been considered and never cleared, so that warning is
// written at most once per run.
bool cache_full_reported = false;

bool ends_name(char c) { return c == 0 || c == ' ' || c == '\t' || c == '\n'; }

// The payload's first word, cut at 5999 bytes.
void take_name(const char *payload, vesk_fixed_text &name) {
  int n = 0;
  // Stops at the first NUL, space, tab or newline: "door 3" gives "door", and an empty payload
  // gives an empty name.
  while (!ends_name(payload[n]))
    n++;
  name.append(payload, n);
}

// Opened and closed at once; it only tells a missing file apart from one that fails to decode.
bool can_open(const char *path) {
  FILE *f = std::fopen(path, "rb");
  if (!f)
    return false;
  std::fclose(f);
  return true;
}

// Linear search by exact key under cache_mutex; a miss links a fresh not_loaded entry at the head,
// or returns null when the allocation fails.
vesk_sound_effect *find_or_add(const char *key) {
  std::lock_guard<std::mutex> lock(cache_mutex);
  for (vesk_sound_effect *entry = cache; entry; entry = entry->next)
    if (!std::strcmp(entry->key, key))
      return entry;
  vesk_sound_effect *entry = new (std::nothrow) vesk_sound_effect;
  if (entry) {
    std::snprintf(entry->key, sizeof entry->key, "%s", key);
    entry->next = cache;
    cache = entry;
  }
  return entry;
}

// Only for an entry that was never loaded: no source can point at its counter.
void forget(vesk_sound_effect *entry) {
  {
    std::lock_guard<std::mutex> lock(cache_mutex);
    // Walks the links themselves, so unlinking the head needs no special case; the delete happens
    // after the lock is released.
    for (vesk_sound_effect **link = &cache; *link; link = &(*link)->next) {
      if (*link == entry) {
        *link = entry->next;
        break;
      }
    }
  }
  delete entry;
}

// Every entry kept for the run counts, an unusable one too (its key alone is a kilobyte).
void account(const vesk_sound_effect *entry) {
  std::lock_guard<std::mutex> lock(cache_mutex);
  cache_bytes += entry->size_bytes + (long)sizeof *entry;
}

// Checked before a load and not after it, so the total can end above max_cache_bytes by whatever
// that load adds.
bool cache_is_full(const char *key) {
  std::lock_guard<std::mutex> lock(cache_mutex);
  if (cache_bytes < vesk_soundpack::max_cache_bytes)
    return false;
  if (!cache_full_reported && vesk_debug_level > 0)
    format_message("Warning in vesk_soundpack::get_sound_data() - sound cache holds %ld bytes, not loading '%s'.\n",
                   cache_bytes, key);
  cache_full_reported = true;
  return true;
}

} // namespace

void vesk_soundpack::folder(vesk_fixed_text &out) {
  out.clear();
  const char *dir = vesk_client_get_config_directory();
  out.append(dir ? dir : "");
  out.append("/soundpack/");
}

// Splits on '/' and rejects only a segment that is exactly "..": "a/../b" fails, while "...",
// "a//b" and an empty name pass.
bool vesk_soundpack::name_is_safe(const char *name) {
  if (name[0] == '/')
    return false;
  for (const char *segment = name;;) {
    const char *end = std::strchr(segment, '/');
    size_t length = end ? (size_t)(end - segment) : std::strlen(segment);
    if (length == 2 && segment[0] == '.' && segment[1] == '.')
      return false;
    if (!end)
      return true;
    segment = end + 1;
  }
}

void vesk_apply_fades(int16_t *samples, long size_bytes, int rate, int channels, int milliseconds) {
  if (channels < 1)
    return;
  // n counts interleaved samples, both channels together: 5 ms at 44100 Hz stereo gives 5 * 44100
  // * 2 / 1000 = 441.
  long n = (long)milliseconds * rate * channels / 1000;
  long frames = size_bytes / channels / 2;
  if (n == 0 || n > frames)
    return;
  long count = size_bytes / 2;
  for (long i = 0; i < n; i++) {
    // Each end is scaled by i / n, so the first and last samples become 0 and the scale rises
    // toward full over n samples; the product is taken in long.
    samples[i] = (int16_t)(i * samples[i] / n);
    samples[count - 1 - i] = (int16_t)(i * samples[count - 1 - i] / n);
  }
}

// A return of 0 leaves the entry untouched; a return of 1 sets its state to loaded or unusable,
// and only loaded hands the malloc'd buffer to the entry.
int vesk_soundpack::load_from_file(vesk_sound_effect *entry, const char *path) {
  if (!can_open(path))
    return 0;
  vesk_decoded_audio audio;
  int result = vesk_ogg_decode_from_file_to_memory(path, max_decoded_bytes, &audio);
  const char *problem = nullptr;
  switch (result) {
  case vesk_ogg_ok:
    break;
  case vesk_ogg_cannot_open:
    if (vesk_debug_level > 1)
      format_message("Error in vesk_soundpack::load_from_file() - cannot open '%s'.\n", path);
    return 0;
  case vesk_ogg_bad_format:
    problem = "Error in vesk_soundpack::load_from_file() - bad file format for '%s'.\n";
    break;
  case vesk_ogg_too_large:
    problem = "Error in vesk_soundpack::load_from_file() - file '%s' exceeds available decode space.\n";
    break;
  default:
    problem = "Error in vesk_soundpack::load_from_file() - decode failed for file '%s'.\n";
    break;
  }
  if (problem) {
    if (vesk_debug_level > 1)
      format_message(problem, path);
    entry->state = vesk_sound_effect::unusable;
    return 1;
  }
  // Only 44100 Hz with one or two channels is kept; the buffer is freed here because an unusable
  // entry holds no samples.
  if (audio.rate != 44100 || (audio.channels != 1 && audio.channels != 2)) {
    if (vesk_debug_level > 1) {
      if (audio.rate != 44100)
        format_message("Error in vesk_soundpack::load_from_file() - file '%s' had unusable sample rate %d.\n", path,
                       audio.rate);
      else
        format_message("Error in vesk_soundpack::load_from_file() - file '%s' had unusable channel count %d.\n", path,
                       audio.channels);
    }
    std::free(audio.samples);
    entry->state = vesk_sound_effect::unusable;
    return 1;
  }
  // Fades are applied once, at load, to the cached buffer that every later play shares.
  vesk_apply_fades(audio.samples, audio.size_bytes, audio.rate, audio.channels, 5);
  entry->samples = audio.samples;
  entry->size_bytes = audio.size_bytes;
  entry->channels = audio.channels;
  entry->state = vesk_sound_effect::loaded;
  return 1;
}

vesk_sound_effect *vesk_soundpack::get_sound_data(const char *name) {
  vesk_fixed_text key("soundpack/");
  key.append(name);
  key.append(".ogg");
  // The key must fit the entry's 1000-byte array; a cut key loses ".ogg", and names that agree for
  // their first 989 characters share one entry.
  if (key.length > 999) {
    key.length = 999;
    key.data[999] = 0;
  }
  vesk_sound_effect *entry = find_or_add(key.c_str());
  if (!entry) {
    if (vesk_debug_level > 0)
      format_message("vesk_soundpack::get_sound_data() - could not create sound effect for name '%s', wtf?\n", name);
    return nullptr;
  }

  // Only not_loaded reaches the loading below; the other states answer from the cache without
  // touching the file system.
  switch (entry->state) {
  case vesk_sound_effect::loaded:
    return entry;
  case vesk_sound_effect::loaded_custom:
    if (vesk_debug_level > 2)
      format_message("vesk_soundpack::get_sound_data() - got custom sound '%s'.\n", name);
    return entry;
  case vesk_sound_effect::unusable:
    return nullptr;
  default:
    break;
  }
  // An entry still not_loaded is dropped rather than kept, so a full cache does not grow.
  if (cache_is_full(entry->key)) {
    forget(entry);
    return nullptr;
  }

  vesk_fixed_text path;
  folder(path);
  path.append("custom/");
  const char *slash = std::strchr(name, '/');
  // Only the part after the first '/' is used: "folder/door" and "other/door" both look for
  // custom/door.ogg, and "a/b/c" looks for custom/b/c.ogg.
  path.append(slash ? slash + 1 : name);
  path.append(".ogg");
  if (load_from_file(entry, path.c_str())) {
    // A custom file that was opened but proved unusable is set back to not_loaded, so the pack
    // file is still tried below.
    entry->state = entry->state == vesk_sound_effect::loaded ? vesk_sound_effect::loaded_custom
                                                               : vesk_sound_effect::not_loaded;
  } else if (vesk_debug_level > 2) {
    format_message("vesk_soundpack::get_sound_data() - unable to open custom soundpack file '%s'.  Falling back to "
                   "normal locations.\n",
                   entry->key);
  }
  if (entry->state == vesk_sound_effect::loaded_custom) {
    if (vesk_debug_level > 2)
      format_message("vesk_soundpack::get_sound_data() - got custom sound '%s'.\n", name);
    account(entry);
    return entry;
  }

  const char *dir = vesk_client_get_config_directory();
  path.set(dir ? dir : "");
  path.append("/");
  path.append(entry->key);
  if (load_from_file(entry, path.c_str())) {
    if (entry->state == vesk_sound_effect::loaded) {
      if (vesk_debug_level > 2)
        format_message("vesk_soundpack::get_sound_data() - loaded sound '%s'.\n", entry->key);
      account(entry);
      return entry;
    }
    // The entry stays unusable and counted, so later requests return null from the switch above
    // without reading the file again.
    if (vesk_debug_level > 2)
      format_message("vesk_soundpack::get_sound_data() - file '%s' failed decode.\n", entry->key);
    account(entry);
    return nullptr;
  }
  if (vesk_debug_level > 2)
    format_message("vesk_soundpack::get_sound_data() - file '%s' not found.\n", entry->key);
  // Kept only while it names a file: a server sending ever new names of missing sounds must not
  // grow the cache. The next request looks for the file again, as it would anyway.
  forget(entry);
  return nullptr;
}

void vesk_soundpack::parse_audio_tag(const char *payload) {
  if (!payload)
    payload = "";
  vesk_fixed_text name;
  take_name(payload, name);
  // An unsafe name never reaches get_sound_data, so it neither creates an entry nor opens a file.
  vesk_sound_effect *entry = name_is_safe(name.c_str()) ? get_sound_data(name.c_str()) : nullptr;
  if (!entry) {
    if (vesk_debug_level > 0)
      format_message("vesk_soundpack::parse_audio_tag - no sound available for '%s'\n", payload);
    return;
  }
  reap_finished_sources();
  int playing;
  {
    std::lock_guard<std::mutex> lock(entry->counter.mutex);
    playing = entry->counter.count;
  }
  // The count is read and its lock released before the source is made; the source's constructor
  // adds its own count, so with a limit of 3 a fourth play at once is refused.
  if (playing >= max_simultaneous_plays) {
    if (vesk_debug_level > 2)
      format_message("vesk_soundpack::parse_audio_tag() - too many simultaneous playouts of '%s'\n", entry->key);
    return;
  }
  if (entry->channels == 1) {
    // The int cast holds because a decoded buffer never exceeds max_decoded_bytes, 1764000.
    add_sound_source(new vesk_pcm_mono_source(entry->samples, (int)entry->size_bytes, &entry->counter));
  } else if (entry->channels == 2) {
    add_sound_source(new vesk_pcm_stereo_source(entry->samples, (int)entry->size_bytes, &entry->counter));
  } else if (vesk_debug_level > 0) {
    format_message("vesk_soundpack::parse_audio_tag() - data for '%s' has %d channel format?\n", entry->key,
                   entry->channels);
  }
}
