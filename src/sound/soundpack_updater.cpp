// The sound pack's updater thread: a cycle three seconds after start, then every six hours, or
// ten minutes after a failure; each cycle holds the pack's lock file while it runs.
#include "sound/soundpack.h"
#include "sound/soundpack_updater.h"

#include "support/clock.h"
#include "support/config_directory.h"
#include "support/lock_file.h"
#include "support/log.h"
#include "support/threads.h"
#include "update/filesystem_updater.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <unistd.h>

namespace {

// In the pack folder beside the sounds, and never the server's to replace: the lock that keeps
// two clients apart, and the player's own sounds.
const char *const lock_name = "download.lck";
const char *const custom_folder = "custom/";

// What the player reads when the pack cannot be written: once, until a cycle writes again. The
// log is no place for it, nobody reads that.
struct write_notice {
  std::mutex mutex;
  std::string text;
  // Blocks a second text until written clears it.
  bool told = false;
  // Read without the mutex by vesk_soundpack_take_notice, so a tick with nothing to show takes no
  // lock.
  std::atomic<bool> ready{false};
};

write_notice &notice() {
  // Allocated once and never freed, so the notice stays usable through process exit.
  static write_notice *n = new write_notice;
  return *n;
}

void cannot_write(const std::string &pack) {
  write_notice &n = notice();
  std::lock_guard<std::mutex> lock(n.mutex);
  if (n.told)
    return;
  // ready is set after text, both under the mutex, so a reader that sees ready and then locks
  // finds the full text.
  n.told = true;
  n.text = "\nThe sound pack cannot be written to '" + pack +
           "' (a full disk, or a folder that cannot be written to?): new sounds cannot arrive.\n";
  n.ready = true;
}

void written() {
  write_notice &n = notice();
  std::lock_guard<std::mutex> lock(n.mutex);
  // Clears only told: a notice already waiting is still shown, and the next write failure makes a
  // new one.
  n.told = false;
}

struct progress_state {
  int verbose;
  int64_t last_report_us = 0;
};

void log_updater_message(void *, const char *text) {
  if (vesk_debug_level > 2)
    format_message("%s\n", text);
}

void log_file_progress(void *user, int64_t received, int64_t expected) {
  if (!static_cast<progress_state *>(user)->verbose || vesk_debug_level <= 2)
    return;
  // One dot per progress call, and a newline once the file's received bytes reach the expected
  // count.
  format_message(received == expected ? ".\n" : ".");
}

void log_overall_progress(void *user, double done, double total) {
  auto *p = static_cast<progress_state *>(user);
  // Overall progress is for non-verbose runs only and the file dots for verbose ones; at most one
  // line per second is written.
  if (p->verbose || vesk_debug_level <= 2)
    return;
  int64_t now = vesk_gettimeofday_useconds();
  if (now - p->last_report_us < 1000000)
    return;
  p->last_report_us = now;
  // A total of 0 is treated as 1, so the division never divides by zero.
  format_message("Soundpack %5.1f%% complete.\n", done * 100 / (total > 0 ? total : 1));
}

int updater_cycle(const std::string &pack, const char *host, int port, int verbose) {
  // Drops the trailing '/': ".../soundpack/" becomes ".../soundpack".
  std::string destination = pack.substr(0, pack.size() - 1);
  std::string manifest = pack + "update_manifest.lst";
  std::string exclude = pack + "update_exclude.lst";
  std::string temporary = pack + "tmp/update.tmp";
  if (verbose && vesk_debug_level > 2) {
    format_message("Filesystem updater -------\n");
    format_message("Server name:       %s\n", host);
    format_message("Root path:         %s\n", "/soundpack");
    format_message("Remote file list:  %s\n", "file_manifest_audio.txt.gz");
    format_message("Destination path:  %s\n", destination.c_str());
    format_message("Local manifest:    %s\n", manifest.c_str());
    format_message("Local ignore list: %s\n", exclude.c_str());
    format_message("Temporary file:    %s\n", temporary.c_str());
  }
  progress_state progress{verbose};
  filesystem_updater updater;
  updater.message_hook = log_updater_message;
  updater.verbose = verbose;
  updater.pause_ms = 0;
  updater.port = port;
  updater.user_data = &progress;
  updater.reserved_names = {lock_name, custom_folder};
  bool ok = true;
  bool write_failed = false;
  // A destination or temporary file that cannot be set up counts as a write failure and skips the
  // run.
  if (!updater.set_destination(destination.c_str())) {
    if (vesk_debug_level > 2)
      format_message("Unable to access destination directory '%s', aborting update.\n", destination.c_str());
    ok = false;
    write_failed = true;
  } else if (!updater.set_temporary_file(temporary.c_str())) {
    if (vesk_debug_level > 2)
      format_message("Unable to access temporary download file '%s', aborting update.\n", temporary.c_str());
    ok = false;
    write_failed = true;
  }
  if (ok) {
    // A missing or unreadable manifest is not fatal; the run proceeds with a new one.
    if (!updater.load_local_manifest(manifest.c_str()) && vesk_debug_level > 2)
      format_message("Error loading manifest file '%s', creating new.\n", manifest.c_str());
    updater.load_exclude_list(exclude.c_str());
    updater.file_progress_hook = log_file_progress;
    updater.overall_progress_hook = log_overall_progress;
    int result = updater.run(host, "/soundpack", "file_manifest_audio.txt.gz");
    ok = result == filesystem_updater::done;
    // Files that failed for any other reason also raise the notice, even when the run as a whole
    // reports done.
    write_failed = result == filesystem_updater::not_writable || result == filesystem_updater::manifest_not_saved ||
                   updater.files_failed_otherwise > 0;
  }
  // A failure that has nothing to do with writing leaves the notice state as it was.
  if (write_failed)
    cannot_write(destination);
  else if (ok)
    written();
  if (ok) {
    if (updater.files_to_update > 0 && vesk_debug_level > 2)
      format_message("%d/%d files successfully updated.\n", updater.files_updated, updater.files_to_update);
    // release is called on both outcomes before the wait is chosen.
    updater.release();
    if (vesk_debug_level > 2)
      format_message("Soundpack update success, sleeping six hours.\n");
    return vesk_soundpack_wait_after_success_ms;
  }
  updater.release();
  if (vesk_debug_level > 0)
    format_message("Soundpack update failed?  Trying again in ten minutes.\n");
  return vesk_soundpack_wait_after_failure_ms;
}

// What the GUI thread and the updater thread share: whether a cycle runs, and the request to stop.
struct updater_control {
  std::mutex mutex;
  std::condition_variable wake;
  bool started = false;
  bool stopping = false;
  bool busy = false;
  int verbose = 0;
  std::string host;
  int port = 80;
};

// Never freed: the thread may still wait on it while the process ends.
updater_control *control() {
  static updater_control *c = new updater_control;
  return c;
}

// False when the program is ending.
bool wait_ms(int ms) {
  updater_control *c = control();
  std::unique_lock<std::mutex> lock(c->mutex);
  // The predicate makes a stop requested before the wait return at once, and it ignores spurious
  // wakeups.
  c->wake.wait_for(lock, std::chrono::milliseconds(ms), [c] { return c->stopping; });
  return !c->stopping;
}

void updater_thread(void *) {
  updater_control *c = control();
  int wait = vesk_soundpack_first_wait_ms;
  while (wait_ms(wait)) {
    {
      std::lock_guard<std::mutex> lock(c->mutex);
      // Checking stopping and setting busy under one lock pairs with end_updater_for_exit, which
      // sets stopping and reads busy under the same lock: either it sees busy and ends the
      // process, or this thread sees stopping and returns.
      if (c->stopping)
        return;
      c->busy = true;
    }
    const char *dir = vesk_client_get_config_directory();
    // host, port and verbose are written in start_updater before the thread exists and are not
    // changed after, so they are read here without the lock.
    wait = vesk_soundpack_update_cycle(dir ? dir : ".", c->host.c_str(), c->port, c->verbose);
    std::lock_guard<std::mutex> lock(c->mutex);
    c->busy = false;
  }
}

} // namespace

int vesk_soundpack_update_cycle(const char *config_dir, const char *host, int port, int verbose) {
  std::string pack = std::string(config_dir) + "/soundpack/";
  // Failing to create or write the folder raises the notice with the trailing '/' removed,
  // matching the path that updater_cycle reports.
  if (!vesk_create_and_check_writeable_directory(pack.c_str(), nullptr)) {
    if (vesk_debug_level > 0)
      format_message("Unable to create soundpack directory '%s'.\n", pack.c_str());
    cannot_write(pack.substr(0, pack.size() - 1));
    return vesk_soundpack_wait_after_failure_ms;
  }
  // A negative result means the lock could not be taken; the cycle is skipped with the failure
  // wait and no notice.
  int lock = vesk_lock_file_acquire((pack + lock_name).c_str());
  if (lock < 0) {
    if (vesk_debug_level > 1)
      format_message("Soundpack update already in progress, doing nothing.\n");
    return vesk_soundpack_wait_after_failure_ms;
  }
  int wait = updater_cycle(pack, host, port, verbose);
  vesk_lock_file_release(lock);
  return wait;
}

bool vesk_soundpack_take_notice(std::string &text) {
  write_notice &n = notice();
  // The first test takes no lock; ready is cleared under the lock together with the copy, so each
  // text is handed out once.
  if (!n.ready.load())
    return false;
  std::lock_guard<std::mutex> lock(n.mutex);
  text = n.text;
  n.ready = false;
  return true;
}

bool vesk_soundpack::start_updater(int verbose, const char *host, int port) {
  updater_control *c = control();
  {
    std::lock_guard<std::mutex> lock(c->mutex);
    // A second call returns true without starting another thread, even when it passes a different
    // host or port.
    if (c->started)
      return true;
    c->started = true;
    c->verbose = verbose;
    c->host = host ? host : "";
    c->port = port;
  }
  if (!vesk_thread_create("soundpack updater", updater_thread, nullptr)) {
    if (vesk_debug_level > 0)
      format_message("Error in vesk_soundpack::start_updater(), unable to create downloader thread.\n");
    return false;
  }
  return true;
}

void vesk_soundpack::end_updater_for_exit() {
  updater_control *c = control();
  bool busy;
  {
    std::lock_guard<std::mutex> lock(c->mutex);
    c->stopping = true;
    busy = c->busy;
    // Notified under the lock, so an idle thread leaves its wait at once.
    c->wake.notify_all();
  }
  if (busy) {
    if (vesk_debug_level > 1)
      format_message("vesk_soundpack::end_updater_for_exit() - update in progress, ending at once.\n");
    // _exit runs no atexit handlers and does not flush stdio, so every open stream is flushed
    // first.
    std::fflush(nullptr);
    _exit(0);
  }
}
