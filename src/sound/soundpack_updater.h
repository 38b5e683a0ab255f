// One update cycle of the sound pack: the folder, the lock that keeps two clients apart, and the
// manifest updater run against the web server, with its log lines.
#pragma once

enum {
  vesk_soundpack_wait_after_success_ms = 21600000,
  vesk_soundpack_wait_after_failure_ms = 600000,
  vesk_soundpack_first_wait_ms = 3000,
};

// Updates config_dir + "/soundpack" from host:port; the milliseconds to wait before the next cycle.
int vesk_soundpack_update_cycle(const char *config_dir, const char *host, int port, int verbose);
