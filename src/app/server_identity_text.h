// What the player reads about the game server's identity: the first-connection notice, the
// warning of a changed key, the "//certificate" command's answers and a damaged known_servers.
#pragma once

#include "net/server_trust.h"
#include "support/fixed_text.h"

// What "//certificate" acts on: the configured server, and the connection's check when connected.
struct vesk_certificate_context {
  const char *host = "";
  int port = 0;
  const char *known_servers_path = "";
  bool connected = false;
  const vesk_trust_report *report = nullptr;
};

// Runs "//certificate" with the rest of its line (null or "forget") and writes what it shows.
void vesk_certificate_command(const vesk_certificate_context &context, const char *argument, vesk_fixed_text &out);

// After a handshake: the notice of a first connection, and of a record that could not be kept.
// Empty for the outcomes that go on silently.
void vesk_trust_notice(const vesk_trust_report &report, const char *known_servers_path, vesk_fixed_text &out);
// Damaged lines of the file, said once a run.
void vesk_damaged_known_servers_notice(const vesk_trust_report &report, const char *known_servers_path,
                                       vesk_fixed_text &out);

// The dialog shown while a connection is held because the key changed.
extern const char *const vesk_identity_dialog_title;
void vesk_identity_changed_message(const vesk_trust_report &report, vesk_fixed_text &out);
// What the main display says when the player refuses the new key.
extern const char *const vesk_identity_refused_reason;
