// The sound pack: the "sound" tag's name to a cached, decoded sample buffer, played through the
// mixer. Files live under the configuration directory's "soundpack/" folder; a player's own
// files in "soundpack/custom/" win.
#pragma once

#include "sound/sound_sources.h"
#include "support/fixed_text.h"

#include <cstdint>

// One cache entry per sound name, kept for the rest of the run once its file was found.
struct vesk_sound_effect {
  enum { not_loaded = 0, loaded = 3, loaded_custom = 5, unusable = 99 };

  char key[1000]; // "soundpack/" + name + ".ogg", at most 999 characters
  int16_t *samples = nullptr;
  long size_bytes = 0;
  int channels = 0;
  int state = not_loaded;
  vesk_play_counter counter;
  vesk_sound_effect *next = nullptr;
};

class vesk_soundpack {
public:
  enum {
    max_decoded_bytes = 1764000, // ten seconds of 44100 Hz stereo
    max_simultaneous_plays = 3,
  };
  // All decoded buffers together. Names are the server's: many names can reach one file (every
  // "folder/door" reaches a custom "door.ogg"), each with its own buffer, so the cache needs a
  // bound of its own. About 12 minutes of stereo sound.
  static const long max_cache_bytes = 128L << 20;

  // The "sound" tag and "//soundtest": plays the sound the payload's first word names.
  static void parse_audio_tag(const char *payload);
  // The cache entry of a playable sound, loading it on first use; null when it cannot be played.
  static vesk_sound_effect *get_sound_data(const char *name);
  // 0 when the file could not be opened; else 1, with the entry's state telling the outcome.
  static int load_from_file(vesk_sound_effect *entry, const char *path);
  // The sound pack folder: the configuration directory + "/soundpack/" (cut at 5999 bytes).
  static void folder(vesk_fixed_text &out);
  // A server-chosen name stays inside the sound pack: no ".." segment and no leading "/".
  static bool name_is_safe(const char *name);

  // Starts the "soundpack updater" thread once, fetching from the web server at host:port; verbose
  // chooses per-file progress lines over the overall percentage. False when the thread could not
  // be made.
  static bool start_updater(int verbose, const char *host, int port);
  // Called on the way out of the program: a cycle that is downloading ends the process at once,
  // since waiting for the server would keep a quitting player waiting; an idle thread just stops.
  static void end_updater_for_exit();
};

// Fades of d milliseconds at both ends of an interleaved buffer (nothing when they do not fit).
void vesk_apply_fades(int16_t *samples, long size_bytes, int rate, int channels, int milliseconds);
