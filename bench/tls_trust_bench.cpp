// What checking the game server's identity costs each connection: the chain verification against
// the system's authorities with the host name (done inside the handshake), then the key's
// fingerprint and the known_servers lookup of a file with 50 servers. Prints "figure:
// tls_trust_check_us" (their sum, wall time per connection) and its parts; "tls_trust_record_us"
// is a first connection's atomic save of the file, "tls_authorities_load_ms" the one-time load of
// the authorities (on a thread of its own at start-up).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include "net/server_trust.h"

namespace {

double now_us() {
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A self-signed P-256 certificate for localhost.
X509 *make_certificate(EVP_PKEY **key_out) {
  EVP_PKEY *key = EVP_EC_gen("P-256");
  X509 *cert = X509_new();
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  X509_gmtime_adj(X509_getm_notBefore(cert), 0);
  X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
  X509_set_pubkey(cert, key);
  X509_NAME *name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, (const unsigned char *)"localhost", -1, -1, 0);
  X509_set_issuer_name(cert, name);
  X509_sign(cert, key, EVP_sha256());
  *key_out = key;
  return cert;
}

// Runs a handshake between a client and a server over a memory pair; the client object is kept.
SSL *handshake(SSL_CTX *client_context, X509 *cert, EVP_PKEY *key) {
  SSL_CTX *server_context = SSL_CTX_new(TLS_server_method());
  SSL_CTX_use_certificate(server_context, cert);
  SSL_CTX_use_PrivateKey(server_context, key);
  SSL *client = SSL_new(client_context), *server = SSL_new(server_context);
  BIO *client_end = nullptr, *server_end = nullptr;
  BIO_new_bio_pair(&client_end, 0, &server_end, 0);
  SSL_set_bio(client, client_end, client_end);
  SSL_set_bio(server, server_end, server_end);
  vesk_expect_server_host(client, "localhost");
  SSL_set_connect_state(client);
  SSL_set_accept_state(server);
  for (int i = 0; i < 100 && !(SSL_is_init_finished(client) && SSL_is_init_finished(server)); i++) {
    SSL_do_handshake(client);
    SSL_do_handshake(server);
  }
  SSL_free(server);
  SSL_CTX_free(server_context);
  return client;
}

} // namespace

int main() {
  EVP_PKEY *key = nullptr;
  X509 *cert = make_certificate(&key);

  // The client's context as the program makes it: no verification failure in the handshake.
  SSL_CTX *client_context = SSL_CTX_new(TLS_client_method());
  SSL_CTX_set_verify(client_context, SSL_VERIFY_NONE, nullptr);
  // Loaded once a process, off the start-up path; not part of any connection's cost.
  double t0 = now_us();
  X509_STORE *store = vesk_system_authorities();
  const double load_ms = (now_us() - t0) / 1000;
  if (!store)
    std::fprintf(stderr, "tls_trust: no system authorities\n");
  SSL *client = handshake(client_context, cert, key);
  if (!SSL_is_init_finished(client)) {
    std::fprintf(stderr, "tls_trust: the handshake did not finish\n");
    return 1;
  }

  // The verification the handshake runs: the chain against the store, with the host name.
  const int verify_rounds = 500;
  t0 = now_us();
  long result = 0;
  for (int i = 0; i < verify_rounds; i++) {
    X509_STORE_CTX *ctx = X509_STORE_CTX_new();
    X509_STORE_CTX_init(ctx, store, cert, nullptr);
    X509_VERIFY_PARAM_set1_host(X509_STORE_CTX_get0_param(ctx), "localhost", 0);
    X509_verify_cert(ctx);
    result += X509_STORE_CTX_get_error(ctx);
    X509_STORE_CTX_free(ctx);
  }
  double verify_us = (now_us() - t0) / verify_rounds;

  // The known_servers file of a player who met 50 servers, this one among them.
  char folder[] = "/tmp/tls_trust_bench_XXXXXX";
  if (!mkdtemp(folder))
    return 1;
  const std::string path = std::string(folder) + "/known_servers";
  vesk_key_fingerprint fingerprint;
  vesk_peer_fingerprint(client, &fingerprint);
  vesk_known_servers known;
  for (int i = 0; i < 49; i++) {
    vesk_key_fingerprint other = fingerprint;
    other.bytes[0] ^= (unsigned char)(i + 1);
    known.set(("server" + std::to_string(i) + ".example.net").c_str(), 3102, other, "2026-01-02");
  }
  known.set("localhost", 3102, fingerprint, "2026-01-02");
  vesk_save_known_servers(path.c_str(), known);

  const int check_rounds = 2000;
  int known_count = 0;
  t0 = now_us();
  for (int i = 0; i < check_rounds; i++) {
    vesk_key_fingerprint seen;
    vesk_peer_fingerprint(client, &seen);
    vesk_trust_report r =
        vesk_check_server_trust(path.c_str(), "localhost", 3102, vesk_peer_verify_result(client), seen, "2026-01-03");
    known_count += r.outcome == vesk_trust_known;
  }
  double check_us = (now_us() - t0) / check_rounds;

  // A first connection also saves the file (a temporary file, its sync and the rename).
  const int record_rounds = 50;
  double record_total = 0;
  for (int i = 0; i < record_rounds; i++) {
    vesk_forget_server_key(path.c_str(), "localhost", 3102);
    t0 = now_us();
    vesk_check_server_trust(path.c_str(), "localhost", 3102, vesk_peer_verify_result(client), fingerprint,
                            "2026-01-03");
    record_total += now_us() - t0;
  }
  double record_us = record_total / record_rounds;

  std::fprintf(stderr, "tls_trust: %d of %d checks found the key known, verify errors summed %ld\n", known_count,
               check_rounds, result);
  std::printf("figure: tls_trust_verify_us %.1f\n", verify_us);
  std::printf("figure: tls_trust_lookup_us %.1f\n", check_us);
  std::printf("figure: tls_trust_check_us %.1f\n", verify_us + check_us);
  std::printf("figure: tls_trust_record_us %.1f\n", record_us);
  std::printf("figure: tls_authorities_load_ms %.1f\n", load_ms);
  unlink(path.c_str());
  rmdir(folder);
  SSL_free(client);
  SSL_CTX_free(client_context);
  X509_free(cert);
  EVP_PKEY_free(key);
  return 0;
}
