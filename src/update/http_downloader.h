// One blocking HTTP GET over a TCP socket: the body goes to a file or, piece by piece, to a data
// hook. Every socket call waits at most 5000 ms, and an exchange that moves no byte for a minute
// fails; used on the sound pack updater's thread.
#pragma once

#include "net/tcp_socket.h"
#include "update/http_engine.h"

#include <cstdint>
#include <cstdio>

class vesk_http_downloader {
public:
  // Non-zero to go on.
  typedef int (*data_fn)(void *user, const char *bytes, int count);
  // expected is -1 while the length is unknown.
  typedef void (*progress_fn)(void *user, int64_t received, int64_t expected);

  enum { timeout_ms = 5000, block_size = 8192, no_progress_ms = 60000 };

  vesk_http_downloader() = default;
  ~vesk_http_downloader();
  vesk_http_downloader(const vesk_http_downloader &) = delete;
  vesk_http_downloader &operator=(const vesk_http_downloader &) = delete;

  // 1 when the host resolved (a dotted IPv4 address is used as it is).
  int set_connection(const char *host, int port, int ssl);
  // File mode: the body of a 200 response goes to the file. 1 on success.
  int download(const char *host, const char *path, const char *destination_file);
  // Callback mode: the body goes to data_hook. 1 on success.
  int download(const char *host, const char *path);

  // Hooks the engine calls.
  static int callback_message_received(void *user, vesk_http_data_processor_oline *engine);
  static int callback_content_data_received(void *user, const char *bytes, int count);
  static int callback_content_body_get_tx_data(void *user, char *buffer, int capacity);
  static int callback_message_complete(void *user, vesk_http_data_processor_oline *engine, int64_t bytes);
  static void callback_connection_close(void *user);

  data_fn data_hook = nullptr;
  progress_fn progress_hook = nullptr;
  void *user_data = nullptr;
  // A body longer than this fails the exchange (a server cannot fill the disk); -1: no limit.
  int64_t max_body_bytes = -1;
  // An exchange in which no byte went out or came in for this long fails (a server that
  // trickles or goes quiet cannot hold the caller for ever).
  int stall_ms = no_progress_ms;

  int ssl = 0;
  int port = 0;
  char address[64] = "";
  char destination[6000] = "";
  int destination_length = 0;
  FILE *file = nullptr;
  int64_t received = 0;
  int64_t expected = -1;
  int status_code = 0;
  vesk_tcp_socket socket;

private:
  int exchange(const char *host, const char *path);
  // Flushes the file to disk and closes it; false when any of that failed (a full disk).
  bool finish_file();
  void close_file();

  int headers_seen = 0;
  int message_completed = 0;
  // The body runs until the server closes (neither a length nor chunks).
  int body_to_close = 0;
};
