// The session log's place in the program: it follows the character's "session_log" setting, names
// its file for the player logged in, ends with the connection, and turns the setting off when
// the file cannot be written.
#pragma once

#include <cstdint>

#include "support/fixed_text.h"
#include "text/session_log.h"

class vesk_ansi_interpreter;

class vesk_session_recorder {
public:
  // file_limit: as vesk_session_log's.
  explicit vesk_session_recorder(int64_t file_limit = vesk_session_log::default_file_limit)
      : log(file_limit) {}
  // The display whose text is logged (the main display); it must outlive the recording.
  void watch(vesk_ansi_interpreter &display);

  // The setting was switched: a log starts in logs/ of the configuration directory, or stops.
  void setting_changed(bool on);
  // A character logged in, after its settings became current. A log that runs goes on (and the
  // character's setting is turned on, so the next log-in logs too); else one starts when the
  // character's setting is on.
  void logged_in(const char *character);
  // The connection ended: the log of the session is written out and closed; the setting stays.
  void connection_ended();
  // The program ends.
  void exit();
  // The periodic call (now_us from a clock that never goes back). True after a failure, with the
  // line for the player: the log has stopped and the setting is off.
  bool tick(int64_t now_us, vesk_fixed_text &message);

  bool is_logging() const { return log.is_on(); }
  const char *current_path() const { return log.current_path(); }

private:
  void start();
  void attach(bool on);

  vesk_session_log log;
  vesk_ansi_interpreter *display = nullptr;
  bool logged_in_now = false;
  vesk_fixed_text character;
};
