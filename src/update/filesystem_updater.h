// The manifest updater: keeps a local folder in step with a folder on a web server by comparing
// the server's gzip manifest with the local one and fetching what differs, each file through a
// temporary file renamed into place. Reports through hooks; runs on the caller's thread.
#pragma once

#include "update/file_manifest.h"

#include <cstdint>
#include <string>
#include <vector>
#include <zlib.h>

// Inflates the remote manifest as it arrives and parses its lines, within bounds on the inflated
// size and the number of entries so that a small hostile download cannot take all memory.
class ruq_remote_manifest_reader {
public:
  enum { max_inflated_bytes = 32 * 1024 * 1024, max_entries = 100000, max_line = 5998, out_size = 65536 };

  ruq_remote_manifest_reader();
  ~ruq_remote_manifest_reader();
  ruq_remote_manifest_reader(const ruq_remote_manifest_reader &) = delete;
  ruq_remote_manifest_reader &operator=(const ruq_remote_manifest_reader &) = delete;

  // 1 go on; 0 stop (bad data, a bound passed, or a syntax error, which drops every entry).
  int feed(const char *bytes, int count);
  // Parses a last line that had no newline; 1 when the data was a whole, valid manifest.
  int finish();

  std::vector<ruq_manifest_entry> entries;

private:
  int add_byte(char c);
  z_stream stream;
  bool stream_ready = false;
  bool stream_end = false;
  bool failed = false;
  int64_t inflated = 0;
  std::string line;
  unsigned char out[out_size];
};

// Fetches root + "/" + name from host:port; the number of entries, or -1 on failure.
int http_fetch_remote_manifest_data(const char *host, int port, const std::string &path,
                                    std::vector<ruq_manifest_entry> &entries);

class filesystem_updater {
public:
  typedef void (*message_fn)(void *user, const char *text);
  typedef void (*file_progress_fn)(void *user, int64_t received, int64_t expected);
  typedef void (*overall_progress_fn)(void *user, double done, double total);

  // Results of run.
  enum {
    done = 0,
    no_temporary_file = 1,
    no_destination = 2,
    no_manifest_path = 3,
    remote_manifest_failed = 4,
    not_writable = 5,
    // The local manifest could not be saved: the cycle failed and is tried again later.
    manifest_not_saved = 6,
  };

  // 1 when the folder exists (or was made) and is writable.
  int set_destination(const char *path);
  // 1 when its folders were made and the file created or truncated.
  int set_temporary_file(const char *path);
  // 1 when read; entries whose files are gone are dropped either way.
  int load_local_manifest(const char *path);
  int load_exclude_list(const char *path);
  int run(const char *host, const char *root, const char *remote_name);
  void release();

  std::string destination;
  std::string temporary_file;
  std::string manifest_path;
  std::string exclude_path;
  // Names in the destination the server must not own (a folder given with a trailing "/"); the
  // updater keeps its own files there from the server as well.
  std::vector<std::string> reserved_names;
  ruq_file_manifest manifest;
  ruq_exclude_list excludes;

  int verbose = 0;
  int pause_ms = 0;
  int port = 80;
  message_fn message_hook = nullptr;
  file_progress_fn file_progress_hook = nullptr;
  overall_progress_fn overall_progress_hook = nullptr;
  void *user_data = nullptr;

  int entries_loaded = 0;
  int entries_remaining = 0;
  int remote_records = 0;
  int files_skipped = 0;
  // Remote entries whose names could write outside the destination or over a reserved file.
  int files_refused = 0;
  int files_to_update = 0;
  int files_updated = 0;
  int files_download_failed = 0;
  int files_failed_otherwise = 0;

  double total_bytes = 0;
  double bytes_attempted = 0;
  double bytes_completed = 0;
  double bytes_current = 0;
  int manifest_changed = 0;
  int64_t last_save_us = 0;
  int save_failed = 0;

private:
  int download_plan(const char *host, const std::string &root, const std::vector<const ruq_manifest_entry *> &plan);
  void periodic_save();
  // reserved_names and the updater's own files that lie in the destination.
  std::vector<std::string> names_kept_from_server() const;
  bool save_manifest();
  void say(const std::string &text);
  void say_verbose(const std::string &text);
  static void file_progress(void *user, int64_t received, int64_t expected);
};
