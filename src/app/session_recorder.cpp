// When the session log runs: the setting, the log-in and the end of the connection.
#include "app/session_recorder.h"

#include "config/settings.h"
#include "support/config_directory.h"
#include "text/ansi_interpreter.h"

// The old display is detached first so it stops feeding the log. The new one is attached only
// while a log runs.
void vesk_session_recorder::watch(vesk_ansi_interpreter &d) {
  attach(false);
  display = &d;
  attach(log.is_on());
}

// Without a watched display nothing happens; otherwise its sink is pointed at the log or cleared.
void vesk_session_recorder::attach(bool on) {
  if (display)
    display->shown_text_sink = on ? &log : nullptr;
}

void vesk_session_recorder::start() {
  const char *dir = vesk_client_get_config_directory();
  vesk_fixed_text folder(dir ? dir : ".");
  folder.append("/logs");
  // Before log-in, the log is started without a character name.
  log.start(folder.c_str(), logged_in_now ? character.c_str() : nullptr);
  attach(log.is_on());
}

void vesk_session_recorder::setting_changed(bool on) {
  if (on && !log.is_on()) {
    start();
  } else if (!on && log.is_on()) {
    log.stop();
    attach(false);
  }
}

void vesk_session_recorder::logged_in(const char *name) {
  // Set before the checks so that start() names the file for this character.
  logged_in_now = true;
  character.set(name ? name : "");
  if (log.is_on())
    vesk_config::set_session_log(1);
  else if (vesk_config::get_session_log())
    start();
}

void vesk_session_recorder::connection_ended() {
  logged_in_now = false;
  log.stop();
  attach(log.is_on());
}

void vesk_session_recorder::exit() {
  log.stop();
  attach(false);
}

// After a failure the display is detached and the setting is turned off; false means the log goes
// on.
bool vesk_session_recorder::tick(int64_t now_us, vesk_fixed_text &message) {
  log.tick(now_us);
  if (!log.take_failure(message))
    return false;
  attach(false);
  // The mark follows; the setter finds the log stopped already.
  vesk_config::set_session_log(0);
  return true;
}
