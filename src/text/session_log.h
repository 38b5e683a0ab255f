// vesk_session_log: the text a display shows, written as it arrives to a plain text file of its
// own, each line behind its time, through a buffer that reaches the file at least once a second.
#pragma once

#include <cstdint>
#include <cstring>
#include <ctime>

#include "support/fixed_text.h"
#include "text/ansi_interpreter.h"

// "<character>-<YYYY-MM-DD>-<HHMMSS>.txt", the time local to when. Only the letters and digits of
// the name are kept (it comes from the server and must not lead into another folder); a null
// name is "offline" (nobody logged in yet), a name without any is "unnamed".
void vesk_session_log_name(const char *character, std::time_t when, vesk_fixed_text &name);

class vesk_session_log : public vesk_shown_text_sink {
public:
  static constexpr int64_t default_file_limit = 100LL * 1024 * 1024;
  static constexpr int buffer_size = 65536;
  // What the buffer may hold unwritten: a killed process loses at most this much of the game.
  static constexpr int64_t flush_interval_us = 500000;

  // file_limit: past this many bytes a file ends and the next line starts a new one.
  explicit vesk_session_log(int64_t file_limit = default_file_limit);
  ~vesk_session_log() override;
  vesk_session_log(const vesk_session_log &) = delete;
  vesk_session_log &operator=(const vesk_session_log &) = delete;

  // Opens a new file in folder (made when missing) named for the character (null: nobody logged
  // in) and the time now; a file already there of that name is never overwritten. False when the
  // folder or the file cannot be made: the failure then waits in take_failure.
  bool start(const char *folder, const char *character);
  // Writes what is buffered and closes the file; nothing is written after.
  void stop();
  bool is_on() const { return descriptor >= 0; }
  // The file being written ("" when off).
  const char *current_path() const { return path.c_str(); }
  int64_t current_file_bytes() const { return file_bytes; }

  // Text as the display shows it; a line's time is taken when its first byte arrives. Blank
  // lines stay blank.
  void shown_text(const char *text, int length) override;
  // The periodic call: writes the buffer out once flush_interval_us has passed since the last
  // write. now_us is any clock that never goes back.
  void tick(int64_t now_us);
  // Writes the buffer out now. False on a write error, which stops the log.
  bool flush();
  // After a failure (a file that could not be made or written): its message, given once.
  bool take_failure(vesk_fixed_text &message);

private:
  bool open_file(std::time_t now);
  void close_file();
  void put(const char *text, int length) {
    // Most pieces fit what is left of the buffer.
    if (length <= buffer_size - used) {
      std::memcpy(buffer + used, text, (size_t)length);
      used += length;
      file_bytes += length;
    } else {
      put_in_parts(text, length);
    }
  }
  void put_in_parts(const char *text, int length);
  // Closes the file; the first failure since start keeps its message: before, the path, the reason.
  void fail(const char *before);
  void refresh_stamp(std::time_t now);

  const int64_t file_limit;
  int descriptor = -1;
  vesk_fixed_text folder;
  vesk_fixed_text character;
  bool offline = false;
  vesk_fixed_text path;
  int64_t file_bytes = 0; // written and buffered bytes of the current file
  bool at_line_start = true;
  int64_t last_flush_us = 0;
  std::time_t stamp_second = (std::time_t)-1;
  char stamp[16] = "";
  int stamp_length = 0;
  bool failed = false;
  vesk_fixed_text failure;
  int used = 0;
  char buffer[buffer_size];
};
