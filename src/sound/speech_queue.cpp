// The speech queue: connecting when switched on, one line at a time to the service, the bound
// on waiting lines, the stop key, and the one notice when there is no service.
#include "sound/speech_queue.h"

#include <cstdio>

#include "support/log.h"

const char *const vesk_speech_queue::no_service_text =
    "\nNo speech service answers (is speech-dispatcher installed and running?): incoming text is not spoken.\n";

// Both branches rely on on having just changed. Turning off cancels only when a line is actually
// being said, and does so before close so the speech stops first. Turning on does no more than
// connect; lines only start arriving through add_line afterwards.
void vesk_speech_queue::set_enabled(bool enable) {
  if (enable == on)
    return;
  on = enable;
  if (!on) {
    if (connected && current)
      speaker.cancel();
    if (connected)
      speaker.close();
    connected = false;
    // Without this reset, a later connection would start by saying stale lines or an old skipped
    // count.
    forget_lines();
    return;
  }
  connected = speaker.open();
  // Once connected is false, add_line, silence and step all return early. set_enabled(true)
  // returns at once while on is still true, so reconnecting needs an off and then an on.
  if (!connected)
    service_lost();
}

void vesk_speech_queue::forget_lines() {
  lines.clear();
  skipped = 0;
  current = 0;
}

void vesk_speech_queue::service_lost() {
  if (vesk_debug_level > 1)
    format_message("vesk_speech_queue - no speech service, incoming text is not spoken.\n");
  if (connected)
    speaker.close();
  connected = false;
  forget_lines();
  // The player hears nothing either way: telling them again with every attempt adds nothing.
  if (!told_no_service)
    notice = no_service_text;
  // told_no_service is never cleared, so a second failed connection in the same queue's life
  // leaves notice empty.
  told_no_service = true;
}

void vesk_speech_queue::add_line(const char *text) {
  if (!connected || !text || !*text)
    return;
  lines.emplace_back(text);
  // With max_waiting 20, a 21st waiting line adds 20 to skipped and keeps only the newest.
  // hand_next then says "skipped 20 lines" before that line.
  if ((int)lines.size() > max_waiting) {
    static bool logged = false;
    if (!logged && vesk_debug_level > 1)
      format_message("vesk_speech_queue - more than %d lines waiting, skipping to the newest.\n", max_waiting);
    logged = true;
    skipped += (int)lines.size() - 1;
    lines.erase(lines.begin(), lines.end() - 1);
  }
  // This is the only place a line starts at once; otherwise step starts the next line when the
  // current one ends.
  if (!current)
    hand_next();
}

void vesk_speech_queue::silence() {
  if (!connected)
    return;
  if (current)
    speaker.cancel();
  current = 0;
  lines.clear();
  skipped = 0;
}

void vesk_speech_queue::step() {
  if (!connected)
    return;
  // Numbers only grow, so a last_finished at or above current means this line ended or was
  // cancelled.
  if (current && speaker.last_finished() >= current)
    current = 0;
  if (!current)
    hand_next();
}

void vesk_speech_queue::hand_next() {
  char count_text[48];
  std::string text;
  // The skipped count is said before the surviving newest line, which still waits in lines.
  if (skipped) {
    std::snprintf(count_text, sizeof count_text, "skipped %d line%s", skipped, skipped == 1 ? "" : "s");
    text = count_text;
    skipped = 0;
  } else if (!lines.empty()) {
    text = std::move(lines.front());
    lines.pop_front();
  } else {
    return;
  }
  current = speaker.say(text.c_str());
  // A number of 0 or below drops the connection and every waiting line.
  if (current <= 0)
    service_lost();
}

bool vesk_speech_queue::take_notice(std::string &text) {
  if (notice.empty())
    return false;
  // The swap hands the text over and the clear leaves notice empty, so each notice is taken only
  // once.
  text.swap(notice);
  notice.clear();
  return true;
}
