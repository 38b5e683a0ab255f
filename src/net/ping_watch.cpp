// Pings without answers, counted from the oldest one.
#include "net/ping_watch.h"

// Only the first ping of a silence sets the start, so later unanswered pings cannot push the
// silence back.
void vesk_ping_watch::sent(int64_t now_us) {
  if (first_unanswered_us == 0)
    first_unanswered_us = now_us;
}

bool vesk_ping_watch::answered() {
  bool was_reported = reported;
  first_unanswered_us = 0;
  reported = false;
  return was_reported;
}

// A ping sent at 10 s with no answer reports first when now reaches 70 s; after that, reported
// blocks repeats until answered or reset.
bool vesk_ping_watch::silence_to_report(int64_t now_us) {
  if (reported || first_unanswered_us == 0 || now_us - first_unanswered_us < silence_us)
    return false;
  reported = true;
  return true;
}

void vesk_ping_watch::reset() {
  first_unanswered_us = 0;
  reported = false;
}
