// The trust decision, the server key's fingerprint and the known_servers records it keeps.
#include "net/server_trust.h"

#include "support/log.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <mutex>
#include <pthread.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

// A verified chain decides even when the record holds another key; only without one does the
// stored record decide, by exact comparison of all 32 bytes.
vesk_trust_outcome vesk_decide_trust(bool chain_verified, const vesk_key_fingerprint &fingerprint,
                                     const vesk_known_servers &known, const char *host, int port) {
  if (chain_verified)
    return vesk_trust_authority;
  const vesk_known_server *stored = known.find(host, port);
  if (!stored)
    return vesk_trust_first_use;
  return stored->fingerprint == fingerprint ? vesk_trust_known : vesk_trust_changed;
}

namespace {
std::once_flag authorities_once;
// Set once by load_authorities; null when the store could not be made or the default paths failed
// to load, and nothing retries then.
X509_STORE *authorities = nullptr;

void load_authorities() {
  X509_STORE *store = X509_STORE_new();
  if (store && X509_STORE_set_default_paths(store) != 1) {
    X509_STORE_free(store);
    store = nullptr;
  }
  if (!store && vesk_debug_level > 0)
    format_message("vesk_system_authorities() - no certificate authorities: servers are known by first use only.\n");
  authorities = store;
}

// loader and loader_started are written only inside the call_once of the preload and in
// join_loader.
pthread_t loader;
bool loader_started = false;

// A handshake calling vesk_system_authorities while this thread loads waits in call_once until the
// load ends, then shares the same store.
void *load_on_thread(void *) {
  vesk_system_authorities();
  return nullptr;
}

// Registered after the library's own exit handler, so it runs before it.
void join_loader() {
  if (loader_started) {
    // Cleared before the join, so a second call joins nothing.
    loader_started = false;
    pthread_join(loader, nullptr);
  }
}
} // namespace

X509_STORE *vesk_system_authorities() {
  std::call_once(authorities_once, load_authorities);
  return authorities;
}

void vesk_preload_system_authorities() {
  static std::once_flag started;
  std::call_once(started, [] {
    // If the thread cannot start, the first handshake loads the authorities itself, and no exit
    // handler is registered.
    if (pthread_create(&loader, nullptr, load_on_thread, nullptr) != 0)
      return;
    loader_started = true;
    std::atexit(join_loader);
  });
}

int vesk_expect_server_host(ssl_st *ssl, const char *host) {
  if (!ssl || !host || !*host)
    return 0;
  X509_STORE *store = vesk_system_authorities();
  // With no store loaded the connection keeps whatever verify store the context has; the store set
  // here belongs to this connection only.
  if (store && SSL_set1_verify_cert_store(ssl, store) != 1)
    return 0;
  in_addr address;
  // Only dotted IPv4 text is checked as an address; any other host text goes to SSL_set1_host as a
  // name.
  if (inet_pton(AF_INET, host, &address) == 1)
    return X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host) == 1 ? 1 : 0;
  return SSL_set1_host(ssl, host) == 1 ? 1 : 0;
}

bool vesk_peer_fingerprint(ssl_st *ssl, vesk_key_fingerprint *out) {
  if (!ssl || !out)
    return false;
  X509 *certificate = SSL_get0_peer_certificate(ssl);
  EVP_PKEY *key = certificate ? X509_get0_pubkey(certificate) : nullptr;
  if (!key)
    return false;
  unsigned char *der = nullptr;
  // With der null, i2d_PUBKEY allocates the encoding, which is freed below whether or not the
  // digest worked.
  int length = i2d_PUBKEY(key, &der);
  if (length <= 0)
    return false;
  unsigned int size = 0;
  // A size other than 32 would leave part of out->bytes unwritten, so it counts as failure.
  bool ok = EVP_Digest(der, (size_t)length, out->bytes, &size, EVP_sha256(), nullptr) == 1 && size == 32;
  OPENSSL_free(der);
  return ok;
}

// A null connection yields a result that is never X509_V_OK, so its chain counts as unverified.
long vesk_peer_verify_result(ssl_st *ssl) { return ssl ? SSL_get_verify_result(ssl) : X509_V_ERR_UNSPECIFIED; }

vesk_trust_report vesk_check_server_trust(const char *path, const char *host, int port, long verify_result,
                                          const vesk_key_fingerprint &fingerprint, const char *today) {
  vesk_trust_report report;
  report.host = host ? host : "";
  report.port = port;
  report.fingerprint = fingerprint;
  report.verify_result = verify_result;
  vesk_known_servers known;
  // An unreadable file is treated as empty: nothing in it can vouch for the key.
  bool readable = vesk_load_known_servers(path, known);
  report.damaged_lines = (int)known.damaged.size();
  report.first_damaged_line = known.first_damaged_line;
  // The old record is copied before any set, so the report can show the key being replaced.
  if (const vesk_known_server *stored = known.find(host, port)) {
    report.had_stored = true;
    report.stored = stored->fingerprint;
    report.stored_since = stored->first_seen;
  }
  report.outcome = vesk_decide_trust(verify_result == X509_V_OK, fingerprint, known, host, port);
  // Example: authority with a stored key equal to this one writes nothing; authority with none or
  // a different one, and first use, write today's record; known and changed never write.
  bool record = report.outcome == vesk_trust_first_use ||
                (report.outcome == vesk_trust_authority && (!report.had_stored || report.stored != fingerprint));
  if (!readable) {
    // Saving over a file that could not be read would lose every record in it.
    report.file_failed = true;
  } else if (record) {
    // A set refused for an unreadable host or date also marks file_failed, although no save was
    // tried.
    report.file_failed = !(known.set(host, port, fingerprint, today) && vesk_save_known_servers(path, known));
  }
  if (report.file_failed && vesk_debug_level > 0)
    format_message("vesk_check_server_trust() - unable to %s '%s'.\n", readable ? "write" : "read", path ? path : "");
  return report;
}

bool vesk_record_server_key(const char *path, const char *host, int port, const vesk_key_fingerprint &fingerprint,
                            const char *today) {
  vesk_known_servers known;
  // The whole file is read first so other servers' records survive the save; an unreadable file is
  // never written.
  if (!vesk_load_known_servers(path, known))
    return false;
  return known.set(host, port, fingerprint, today) && vesk_save_known_servers(path, known);
}

int vesk_forget_server_key(const char *path, const char *host, int port) {
  vesk_known_servers known;
  if (!vesk_load_known_servers(path, known))
    return -1;
  if (!known.remove(host, port))
    return 0;
  return vesk_save_known_servers(path, known) ? 1 : -1;
}
