// The main window's side of the server identity check: the notices after a handshake, the
// modeless dialog that holds a connection whose server key changed, and "//certificate".
#pragma once

#include "net/server_trust.h"

class vesk_mw;
class vesk_identity_dialog;

class vesk_server_identity {
public:
  explicit vesk_server_identity(vesk_mw *owner) : mw(owner) {}
  vesk_server_identity(const vesk_server_identity &) = delete;
  vesk_server_identity &operator=(const vesk_server_identity &) = delete;

  // The connection's check is done: tell the player what needs telling, or ask when it is held.
  void checked(const vesk_trust_report &report);
  // "//certificate" with the rest of its line.
  void certificate_command(const char *argument);

  // The dialog's buttons: 0 disconnect, 1 connect this time, 2 trust the new key.
  enum choice { disconnect = 0, connect_this_time = 1, trust_new_key = 2 };
  void chosen(int what);

private:
  vesk_mw *mw;
  // A child of the main window, made when first needed.
  vesk_identity_dialog *dialog = nullptr;
  bool damage_told = false;
};
