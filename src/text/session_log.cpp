// The session log: file naming, the time stamp of each line, the buffer and its writes, the new
// file past the size limit, and a failure that stops the log and is told once.
#include "text/session_log.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "support/config_directory.h"
#include "support/log.h"

// Keeps at most 60 letters and digits and drops everything else; "Ann-Marie" becomes "AnnMarie",
// and a name with none of them falls back to "unnamed" (or "offline" when null). The local date
// and time are then added as a fixed-width suffix ending in ".txt".
void vesk_session_log_name(const char *character, std::time_t when, vesk_fixed_text &name) {
  name.clear();
  // Sixty characters of a name are plenty, and leave the date and the time whole.
  for (const char *p = character ? character : ""; *p && name.length < 60; p++) {
    const char c = *p;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
      name.append_char(c);
  }
  if (!name.length)
    name.append(character ? "unnamed" : "offline");
  std::tm local = {};
  localtime_r(&when, &local);
  name.appendf("-%04d-%02d-%02d-%02d%02d%02d.txt", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
               local.tm_hour, local.tm_min, local.tm_sec);
}

vesk_session_log::vesk_session_log(int64_t limit) : file_limit(limit > 0 ? limit : default_file_limit) {}

vesk_session_log::~vesk_session_log() { stop(); }

// Stops any earlier file first so its buffer is written. It clears the failure state, so a failure
// in this session is reported again.
bool vesk_session_log::start(const char *where, const char *who) {
  stop();
  failed = false;
  failure.clear();
  folder.set(where ? where : "");
  offline = who == nullptr;
  character.set(who ? who : "");
  at_line_start = true;
  return open_file(std::time(nullptr));
}

bool vesk_session_log::open_file(std::time_t now) {
  vesk_fixed_text directory(folder.c_str());
  directory.append("/");
  if (!vesk_recursive_mkdir(directory.c_str(), 0700, nullptr)) {
    path.set(folder.c_str());
    fail("\nThe session log could not be started in '");
    return false;
  }
  vesk_fixed_text name;
  vesk_session_log_name(offline ? nullptr : character.c_str(), now, name);
  // Two files in one second (a restart, a flood past the limit): the second takes a number.
  for (int n = 1; n < 100; n++) {
    path.set(directory.c_str());
    // Leaves out the ".txt" the name ends with, so a number goes before it: "...-2.txt".
    path.append(name.c_str(), name.length - 4);
    if (n > 1)
      path.appendf("-%d", n);
    path.append(".txt");
    descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0666);
    if (descriptor >= 0 || errno != EEXIST)
      break;
  }
  // Also reached after 99 names were all taken; errno is then EEXIST, which the message reports.
  if (descriptor < 0) {
    fail("\nThe session log could not be started in '");
    return false;
  }
  file_bytes = 0;
  used = 0;
  if (vesk_debug_level > 2)
    format_message("Session log started: '%s'.\n", path.c_str());
  return true;
}

void vesk_session_log::close_file() {
  if (descriptor >= 0)
    ::close(descriptor);
  descriptor = -1;
  used = 0;
}

// When the flush fails, fail has already closed the file and the path stays, so the failure
// message still names it.
void vesk_session_log::stop() {
  if (descriptor < 0)
    return;
  if (flush()) {
    close_file();
    path.clear();
  }
}

void vesk_session_log::fail(const char *before) {
  // Saved before close_file, whose close call may change errno.
  int error = errno;
  close_file();
  // Only the first failure since start keeps a message; later ones only close.
  if (failed)
    return;
  failed = true;
  failure.set(before);
  failure.append(path.c_str());
  failure.append("' (");
  failure.append(std::strerror(error));
  failure.append("). Logging has stopped.\n");
  if (vesk_debug_level > 0)
    format_message("Session log failed at '%s': %s.\n", path.c_str(), std::strerror(error));
}

bool vesk_session_log::take_failure(vesk_fixed_text &message) {
  if (!failure.length)
    return false;
  message.set(failure.c_str());
  failure.clear();
  return true;
}

bool vesk_session_log::flush() {
  const char *p = buffer;
  int left = used;
  while (left > 0 && descriptor >= 0) {
    ssize_t n = ::write(descriptor, p, (size_t)left);
    // An interrupted write is retried. Partial writes go on from where they stopped.
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      // A write that takes no bytes is given ENOSPC, so the message still has a reason.
      if (n == 0)
        errno = ENOSPC;
      fail("\nThe session log could not be written to '");
      return false;
    }
    p += n;
    left -= (int)n;
  }
  used = 0;
  return descriptor >= 0;
}

void vesk_session_log::tick(int64_t now_us) {
  if (descriptor < 0)
    return;
  // Skips until half a second has passed. If now_us is below last_flush_us, the clock is taken as
  // restarted: the buffer is written and the mark moves back. With a mark at 0, 300000 waits and
  // 600000 writes.
  if (now_us - last_flush_us < flush_interval_us && now_us >= last_flush_us)
    return;
  last_flush_us = now_us;
  if (used > 0)
    flush();
}

void vesk_session_log::put_in_parts(const char *text, int length) {
  while (length > 0 && descriptor >= 0) {
    // Writes the buffer out only when it is full; a failed write leaves the rest unbuffered.
    if (used == buffer_size && !flush())
      return;
    int k = buffer_size - used < length ? buffer_size - used : length;
    std::memcpy(buffer + used, text, (size_t)k);
    used += k;
    file_bytes += k;
    text += k;
    length -= k;
  }
}

void vesk_session_log::refresh_stamp(std::time_t now) {
  // The stamp text is formatted again only when the second changes.
  if (now == stamp_second)
    return;
  stamp_second = now;
  std::tm local = {};
  localtime_r(&now, &local);
  const int n = std::snprintf(stamp, sizeof stamp, "[%02d:%02d:%02d] ", local.tm_hour, local.tm_min, local.tm_sec);
  // The length is clamped to the buffer, and a format error gives an empty stamp.
  stamp_length = n < 0 ? 0 : n < (int)sizeof stamp ? n : (int)sizeof stamp - 1;
}

void vesk_session_log::shown_text(const char *text, int length) {
  const char *end = text + (length > 0 ? length : 0);
  std::time_t now = 0; // read once per call: the text of one call arrived at one moment
  while (text < end && descriptor >= 0) {
    // at_line_start carries over between calls, so a line split across calls gets one stamp.
    // "ab\ncd" is written as a stamp, "ab\n", a stamp and "cd", and the next call continues "cd"
    // without a new stamp.
    if (at_line_start) {
      if (*text == '\n') {
        put(text++, 1);
        continue;
      }
      if (!now) {
        now = std::time(nullptr);
        refresh_stamp(now);
      }
      // The limit is checked only at a line start, so a file ends past the limit by at most the
      // line that crossed it.
      if (file_bytes >= file_limit) {
        // A whole line goes to the next file: a reader of one file never meets half a line.
        if (!flush())
          return;
        close_file();
        if (!open_file(now))
          return;
      }
      put(stamp, stamp_length);
      at_line_start = false;
    }
    const char *newline = static_cast<const char *>(std::memchr(text, '\n', (size_t)(end - text)));
    const char *stop = newline ? newline + 1 : end;
    put(text, (int)(stop - text));
    at_line_start = newline != nullptr;
    text = stop;
  }
}
