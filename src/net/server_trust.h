// Whether to trust the game server after the handshake: a certificate chain that verifies for the
// server's name, else the server's key compared with the one known_servers recorded at the first
// connection (trust on first use).
#pragma once

#include "net/known_servers.h"

#include <string>

struct ssl_st;

enum vesk_trust_outcome {
  vesk_trust_authority = 0, // the chain verified for the host: go on, the record follows the key
  vesk_trust_first_use,     // never met: record the key and tell the player
  vesk_trust_known,         // the key recorded for this server: go on
  vesk_trust_changed,       // another key than the recorded one: hold the connection, ask
};

// The decision alone. chain_verified: the library's verify result was X509_V_OK with the host
// checked.
vesk_trust_outcome vesk_decide_trust(bool chain_verified, const vesk_key_fingerprint &fingerprint,
                                     const vesk_known_servers &known, const char *host, int port);

// What the check of one connection found.
struct vesk_trust_report {
  vesk_trust_outcome outcome = vesk_trust_first_use;
  std::string host;
  int port = 0;
  vesk_key_fingerprint fingerprint{};
  long verify_result = 0;
  // The recorded key before the check, when there was one.
  bool had_stored = false;
  vesk_key_fingerprint stored{};
  std::string stored_since;
  // A record the outcome asked for could not be written (or the file could not be read).
  bool file_failed = false;
  // Damaged lines of the file (never trusted) and the number of the first.
  int damaged_lines = 0;
  int first_damaged_line = 0;
};

// The certificate authorities of the system (SSL_CERT_FILE and SSL_CERT_DIR choose others),
// loaded once for the process; null when none could be loaded. Reading them takes tens of
// milliseconds, more than a tick may: start-up begins it on a thread of its own (preload), the
// first handshake waits only for what is left, and a process that ends meanwhile waits for the
// thread before the library's own clean-up at exit runs.
struct x509_store_st *vesk_system_authorities();
void vesk_preload_system_authorities();
// Makes the handshake verify the chain against the system's authorities and the name, or the
// address when host is an IPv4 address; the verify result is read after it. The shared TLS
// context is left alone. 1 on success.
int vesk_expect_server_host(ssl_st *ssl, const char *host);
// The SHA-256 of the peer's DER SubjectPublicKeyInfo; false when there is no peer certificate.
bool vesk_peer_fingerprint(ssl_st *ssl, vesk_key_fingerprint *out);
// The library's verify result of a finished handshake (X509_V_OK is 0).
long vesk_peer_verify_result(ssl_st *ssl);

// The whole check for one connection: reads the file at path, decides, and records what the
// outcome asks for (first use: the key; authority: the key when it differs from the record). A
// changed key records nothing: that waits for the player's choice.
vesk_trust_report vesk_check_server_trust(const char *path, const char *host, int port, long verify_result,
                                          const vesk_key_fingerprint &fingerprint, const char *today);
// The player's "trust the new key": the record for host and port becomes this key, seen today.
bool vesk_record_server_key(const char *path, const char *host, int port, const vesk_key_fingerprint &fingerprint,
                            const char *today);
// Removes the record of host and port: 1 removed, 0 there was none, -1 the file could not be
// read or written.
int vesk_forget_server_key(const char *path, const char *host, int port);
