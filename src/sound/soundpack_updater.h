// One update cycle of the sound pack: the folder, the lock that keeps two clients apart, and the
// manifest updater run against the web server, with its log lines.
#pragma once

#include <string>

enum {
  vesk_soundpack_wait_after_success_ms = 21600000,
  vesk_soundpack_wait_after_failure_ms = 600000,
  vesk_soundpack_first_wait_ms = 3000,
};

// Updates config_dir + "/soundpack" from host:port; the milliseconds to wait before the next cycle.
int vesk_soundpack_update_cycle(const char *config_dir, const char *host, int port, int verbose);
// What the player should read about the last cycles (the pack cannot be written), once; false
// when there is nothing new. Any thread; the GUI thread asks on its tick.
bool vesk_soundpack_take_notice(std::string &text);
