// The manifest updater and the remote manifest fetch.
#include "update/filesystem_updater.h"

#include "support/clock.h"
#include "support/config_directory.h"
#include "support/fixed_text.h"
#include "support/log.h"
#include "update/http_downloader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const int facility = 84;
const char *const inflate_error =
    "Error in http_fetch_remote_manifest_data::download_data_callback(), ZLip inflate failed?";

// Formats at most two doubles into a 128-byte buffer; longer output is cut by snprintf.
std::string number_text(const char *format, double a, double b = 0) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, format, a, b);
  return buffer;
}

std::string int_text(const char *format, int a, int b = 0) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, format, a, b);
  return buffer;
}

} // namespace

// ---- remote manifest ----

ruq_remote_manifest_reader::ruq_remote_manifest_reader() {
  // Zeroing the stream leaves zlib's allocator fields null, so it uses its default allocator; a
  // failed init is remembered in stream_ready, and feed then fails.
  std::memset(&stream, 0, sizeof stream);
  // 15 + 32: a gzip or zlib header, found by itself.
  stream_ready = inflateInit2(&stream, 15 + 32) == Z_OK;
}

// inflateEnd is called only when inflateInit2 succeeded.
ruq_remote_manifest_reader::~ruq_remote_manifest_reader() {
  if (stream_ready)
    inflateEnd(&stream);
}

// Collects bytes until a newline; bytes past max_line are dropped silently and the cut line is
// parsed. A '\r' stays in the line, so a CRLF line ends up with a '\r' in its name and is refused
// below with a warning.
int ruq_remote_manifest_reader::add_byte(char c) {
  if (c != '\n') {
    if ((int)line.size() < max_line)
      line.push_back(c);
    return 1;
  }
  ruq_manifest_entry entry;
  int r = ruq_parse_manifest_line(line.c_str(), "downloaded data", entry);
  std::string line_text;
  // The line is swapped out so the next byte starts an empty one, while its text stays available
  // for the warning.
  line_text.swap(line);
  // One bad line drops every entry read so far, and the 0 makes feed fail the whole manifest.
  if (r < 0) {
    entries.clear();
    return 0;
  }
  if (r > 0 && !ruq_local_manifest_can_hold(entry)) {
    // Kept, it would spoil the local manifest from its line on, and every later entry would be
    // fetched again at every run.
    log_message("Warning in http_fetch_remote_manifest_data::download_data_callback(), refusing an entry the local "
                "manifest could not read back:",
                VESK_LOG_WARN, facility);
    log_message(line_text.c_str(), VESK_LOG_WARN, facility);
    return 1;
  }
  if (r > 0) {
    // More than max_entries entries fails the whole manifest instead of keeping the first ones.
    if ((int)entries.size() >= max_entries) {
      char message[160];
      std::snprintf(message, sizeof message,
                    "Error in http_fetch_remote_manifest_data::download_data_callback(), more than %d entries.",
                    (int)max_entries);
      log_message(message, VESK_LOG_FAILURE, facility);
      entries.clear();
      return 0;
    }
    entries.push_back(std::move(entry));
  }
  return 1;
}

// Each chunk is pushed through inflate in a loop that drains the fixed output buffer as many times
// as needed; once failed, every later call returns 0 at once.
int ruq_remote_manifest_reader::feed(const char *bytes, int count) {
  if (failed || !stream_ready) {
    failed = true;
    return 0;
  }
  // Bytes that arrive after the compressed stream has ended are ignored.
  if (stream_end || count < 1)
    return 1;
  stream.next_in = (Bytef *)bytes;
  stream.avail_in = (uInt)count;
  for (;;) {
    stream.next_out = out;
    stream.avail_out = out_size;
    int r = inflate(&stream, Z_NO_FLUSH);
    int produced = out_size - (int)stream.avail_out;
    inflated += produced;
    // The count runs over all calls and is checked before the new bytes are parsed.
    if (inflated > max_inflated_bytes) {
      char message[160];
      std::snprintf(message, sizeof message,
                    "Error in http_fetch_remote_manifest_data::download_data_callback(), inflated data passed %d "
                    "bytes.",
                    (int)max_inflated_bytes);
      log_message(message, VESK_LOG_FAILURE, facility);
      entries.clear();
      failed = true;
      return 0;
    }
    for (int i = 0; i < produced; i++)
      if (!add_byte((char)out[i])) {
        failed = true;
        return 0;
      }
    if (r == Z_STREAM_END) {
      stream_end = true;
      return 1;
    }
    // Z_BUF_ERROR means no progress can be made without more input; Z_OK with all input used and
    // room still left in the output means the chunk is done. When the output buffer came back
    // full, the loop runs again, since more output may be pending.
    if (r == Z_BUF_ERROR || (r == Z_OK && stream.avail_in == 0 && stream.avail_out != 0))
      return 1;
    if (r != Z_OK) {
      log_message(inflate_error, VESK_LOG_FAILURE, facility);
      entries.clear();
      failed = true;
      return 0;
    }
  }
}

// A stream that never reached its end, such as a cut-off download, fails here; a last line without
// a trailing newline is parsed by feeding one.
int ruq_remote_manifest_reader::finish() {
  if (failed || !stream_end) {
    entries.clear();
    return 0;
  }
  if (!line.empty() && !add_byte('\n')) {
    failed = true;
    return 0;
  }
  return 1;
}

// -1 on any failure; otherwise the number of entries, which can be 0.
int http_fetch_remote_manifest_data(const char *host, int port, const std::string &path,
                                    std::vector<ruq_manifest_entry> &entries) {
  ruq_remote_manifest_reader reader;
  vesk_http_downloader downloader;
  downloader.user_data = &reader;
  downloader.data_hook = [](void *user, const char *bytes, int count) {
    return static_cast<ruq_remote_manifest_reader *>(user)->feed(bytes, count);
  };
  // The calls run in order and stop at the first failure; finish() is reached only after a
  // complete download.
  if (!downloader.set_connection(host, port, 0) || !downloader.download(host, path.c_str()) || !reader.finish())
    return -1;
  entries = std::move(reader.entries);
  return (int)entries.size();
}

// ---- updater ----

void filesystem_updater::say(const std::string &text) {
  if (message_hook)
    message_hook(user_data, text.c_str());
}

void filesystem_updater::say_verbose(const std::string &text) {
  if (verbose)
    say(text);
}

// An empty path returns 0 without touching the filesystem.
int filesystem_updater::set_destination(const char *path) {
  destination = path ? path : "";
  if (destination.empty())
    return 0;
  return vesk_create_and_check_writeable_directory(destination.c_str(), nullptr) ? 1 : 0;
}

// The file is created, truncated to empty and closed again, to prove it can be written before any
// download uses it.
static bool prepare_file(const std::string &path) {
  if (path.empty() || !vesk_recursive_mkdir(path.c_str(), 0700, nullptr))
    return false;
  FILE *file = std::fopen(path.c_str(), "wb");
  if (!file)
    return false;
  return std::fclose(file) == 0;
}

int filesystem_updater::set_temporary_file(const char *path) {
  temporary_file = path ? path : "";
  return prepare_file(temporary_file) ? 1 : 0;
}

// Entries whose file is no longer a regular file under destination are removed, so set_destination
// must run before this; the result is the file read's, not the pruning's.
int filesystem_updater::load_local_manifest(const char *path) {
  manifest_path = path ? path : "";
  manifest.clear();
  int read = manifest.load_file(path);
  entries_loaded = manifest.count();
  say_verbose(int_text("Loaded %d entries from current manifest file '", entries_loaded) + manifest_path + "'.");
  int removed = 0;
  // next is taken before remove() deletes e.
  for (ruq_manifest_entry *e = manifest.head; e;) {
    ruq_manifest_entry *next = e->next;
    if (!vesk_is_regular_file((destination + "/" + e->name).c_str())) {
      manifest.remove(e);
      removed++;
    }
    e = next;
  }
  entries_remaining = manifest.count();
  if (removed)
    say_verbose(int_text("Some files were deleted.  Only %d entries remain.", entries_remaining));
  return read;
}

int filesystem_updater::load_exclude_list(const char *path) {
  exclude_path = path ? path : "";
  int read = excludes.load_file(path);
  say_verbose(int_text("Loaded %d entries from current exclude manifest file '", excludes.count()) +
              (path ? path : "") + "'.");
  return read;
}

// Paths, manifest and exclude names are emptied; counters and hooks are left as they are.
void filesystem_updater::release() {
  manifest.clear();
  excludes.names.clear();
  destination.clear();
  temporary_file.clear();
  manifest_path.clear();
  exclude_path.clear();
}

// With destination "/d", manifest "/d/m.txt" and temporary file "/d/dl/t.part", the names kept are
// "m.txt", "m.txt.tmp" and the folder "dl/"; a temporary file "/d/t.part" keeps only "t.part".
// Paths outside the destination add nothing. The comparison is on the text alone, with no
// normalising of the path.
std::vector<std::string> filesystem_updater::names_kept_from_server() const {
  std::vector<std::string> kept = reserved_names;
  std::string base = destination + "/";
  auto inside = [&](const std::string &path) {
    return path.size() > base.size() && path.compare(0, base.size(), base) == 0 ? path.substr(base.size())
                                                                                  : std::string();
  };
  for (const std::string &path : {manifest_path, ruq_file_manifest::saving_path(manifest_path), exclude_path}) {
    std::string name = inside(path);
    if (!name.empty())
      kept.push_back(name);
  }
  // The temporary file's whole folder, unless it sits in the destination itself.
  std::string temporary = inside(temporary_file);
  size_t slash = temporary.rfind('/');
  if (!temporary.empty())
    kept.push_back(slash == std::string::npos ? temporary : temporary.substr(0, slash + 1));
  return kept;
}

// The three paths are checked before anything is fetched; each missing one has its own return
// code.
int filesystem_updater::run(const char *host, const char *root, const char *remote_name) {
  if (manifest_path.empty()) {
    say("No manifest filename set.");
    return no_manifest_path;
  }
  if (temporary_file.empty()) {
    say("No temporary download filename set.");
    return no_temporary_file;
  }
  if (destination.empty()) {
    say("No destination path set to store downloaded files.");
    return no_destination;
  }
  std::string root_path = root ? root : "";
  std::string remote_path = root_path + "/" + (remote_name ? remote_name : "");
  std::vector<ruq_manifest_entry> remote;
  int records = http_fetch_remote_manifest_data(host, port, remote_path, remote);
  if (records < 0) {
    say("Error fetching update file '" + remote_path + "' from remote server, aborting update.");
    return remote_manifest_failed;
  }
  remote_records = records;
  say_verbose(int_text("Retrieved %d records from remote server.", records));

  std::vector<std::string> kept = names_kept_from_server();
  std::vector<const ruq_manifest_entry *> plan;
  for (const ruq_manifest_entry &r : remote) {
    // Unsafe and reserved names are refused before the exclude list is consulted, and are counted
    // apart from skipped ones.
    if (!ruq_is_safe_relative_name(r.name.c_str()) || ruq_is_reserved_name(r.name, kept)) {
      say("Refusing file '" + r.name + "' - unsafe name.");
      files_refused++;
      continue;
    }
    if (excludes.contains(r.name)) {
      say("Skipping file '" + r.name + "'.");
      files_skipped++;
      continue;
    }
    const ruq_manifest_entry *local = manifest.find(r.name);
    // A file is current only when both size and hash match the local entry; a file missing locally
    // always goes into the plan.
    if (local && local->size == r.size && local->hash == r.hash)
      continue;
    // The plan points into remote, which lives until run returns, past the end of download_plan.
    plan.push_back(&r);
    if (local) {
      say_verbose(int_text("Expected %8d, ", r.size) + r.hash);
      say_verbose(int_text("Previous %8d, ", local->size) + local->hash + " - file '" + r.name + "'");
    } else {
      say_verbose("File '" + r.name + "' missing, should update.");
    }
  }
  files_to_update = (int)plan.size();
  if (plan.empty()) {
    say_verbose("Everything appears to be up to date already.");
    return done;
  }
  say(files_to_update == 1 ? std::string("One file to update.") : int_text("%d files to update.", files_to_update));
  return download_plan(host, root_path, plan);
}

bool filesystem_updater::save_manifest() {
  if (manifest.save_file(manifest_path.c_str()))
    return true;
  // A full disk must not end the player's game: the cycle fails and is tried again later.
  say("Error - unable to save manifest file.  Bailing out.");
  save_failed = 1;
  return false;
}

// Example: saved at t = 0 with a change made since, a call at t = 10.5 s saves; a call at 9 s
// waits. A failed save leaves manifest_changed set, so the next call past the mark tries again.
void filesystem_updater::periodic_save() {
  int64_t now = vesk_gettimeofday_useconds();
  // The clock runs from the last save, or from the first change after it: moved on every call,
  // it would never let ten seconds pass while bytes flow.
  if (!manifest_changed) {
    last_save_us = now;
    return;
  }
  if (now - last_save_us > 10 * 1000000LL) {
    say_verbose("Saving file manifest.");
    if (save_manifest())
      manifest_changed = 0;
    last_save_us = now;
  }
}

// received equal to expected marks a finished file: bytes_current goes back to 0 and the overall
// hook is left to download_plan, which calls it after the rename.
void filesystem_updater::file_progress(void *user, int64_t received, int64_t expected) {
  auto *u = static_cast<filesystem_updater *>(user);
  if (u->file_progress_hook)
    u->file_progress_hook(u->user_data, received, expected);
  if (received == expected) {
    u->bytes_current = 0;
    return;
  }
  u->bytes_current = (double)received;
  u->periodic_save();
  if (u->overall_progress_hook)
    u->overall_progress_hook(u->user_data, u->bytes_completed + u->bytes_current, u->total_bytes);
}

// The temporary file and the destination are checked again here, since they may have changed or
// become unwritable since they were set.
int filesystem_updater::download_plan(const char *host, const std::string &root,
                                      const std::vector<const ruq_manifest_entry *> &plan) {
  if (temporary_file.empty()) {
    say("No temporary download filename set.");
    return no_temporary_file;
  }
  if (!prepare_file(temporary_file)) {
    say("Temporary file unwriteable.");
    return not_writable;
  }
  if (destination.empty()) {
    say("No destination path set to store downloaded files.");
    return no_destination;
  }
  if (!vesk_create_and_check_writeable_directory(destination.c_str(), nullptr)) {
    say("Download base path appears to be unwriteable.");
    return not_writable;
  }
  // total_bytes covers only the files in the plan, summed from their manifest sizes.
  total_bytes = 0;
  for (const ruq_manifest_entry *e : plan)
    total_bytes += e->size;
  manifest_changed = 0;
  save_failed = 0;
  last_save_us = vesk_gettimeofday_useconds();

  for (const ruq_manifest_entry *e : plan) {
    std::string target = destination + "/" + e->name;
    say_verbose("Updating file '" + e->name + "'.");
    // A folder that cannot be made skips this file but not the rest of the plan.
    if (!vesk_recursive_mkdir(target.c_str(), 0700, nullptr)) {
      say("Unable to update file '" + e->name + "' - cannot create directory.");
      files_failed_otherwise++;
      continue;
    }
    std::string path = root + "/" + e->name;
    say_verbose("Starting download of file '" + path + "'.");
    bytes_current = 0;
    vesk_http_downloader downloader;
    downloader.progress_hook = file_progress;
    downloader.user_data = this;
    // The manifest says how big the file is: a longer body is refused, never written out.
    downloader.max_body_bytes = e->size > 0 ? e->size : 0;
    bool ok = downloader.set_connection(host, port, 0) &&
              downloader.download(host, path.c_str(), temporary_file.c_str());
    // Counts the manifest size of every attempted file, whether the download worked or not.
    bytes_attempted += e->size;
    say_verbose(number_text("Received %10.0f / %10.0f bytes.", bytes_attempted, total_bytes));
    // A save that failed during this file's progress calls ends the whole plan at once.
    if (save_failed)
      return manifest_not_saved;
    struct stat fetched;
    // Example: the manifest says 1000 bytes and 999 arrive: the file counts as a failed download,
    // the old target stays, and the entry is not recorded.
    if (ok && (stat(temporary_file.c_str(), &fetched) != 0 || fetched.st_size != (off_t)e->size)) {
      // Not the file the manifest names: it would be recorded as current and never fetched again.
      say("Unable to update file '" + e->name + "' - size differs from the manifest.");
      files_download_failed++;
    } else if (!ok) {
      say("Unable to update file '" + e->name + "' - download failed.");
      files_download_failed++;
    } else if (unlink(target.c_str()) != 0 && errno != ENOENT) {
      say("Unable to update file '" + e->name + "' - cannot remove old version.");
      files_failed_otherwise++;
    } else if (std::rename(temporary_file.c_str(), target.c_str()) != 0) {
      say("Unable to update file '" + e->name + "' - cannot write new version.");
      files_failed_otherwise++;
    } else {
      // The manifest records a file only after it is in place, so an interrupted update fetches it
      // again.
      manifest.set(e->name, e->hash, e->size);
      files_updated++;
      manifest_changed = 1;
      bytes_completed += e->size;
      periodic_save();
      if (save_failed)
        return manifest_not_saved;
      if (overall_progress_hook)
        overall_progress_hook(user_data, bytes_completed, total_bytes);
    }
    if (pause_ms > 0)
      sleep_ms(pause_ms);
  }
  // A final save writes whatever periodic_save has not saved yet.
  if (manifest_changed) {
    say_verbose("Saving file manifest due to completion.");
    if (!save_manifest())
      return manifest_not_saved;
  }
  return done;
}
