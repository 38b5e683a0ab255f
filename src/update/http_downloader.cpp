// The downloader: resolve, connect, send the engine's request, feed the response back to it,
// and write the body to a file or hand it to the caller.
#include "update/http_downloader.h"

#include "support/fixed_text.h"
#include "support/log.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <unistd.h>

namespace {

const int facility = 82;

// Four numbers below 256 with three dots, 4 to 12 digits in all.
bool is_dotted_ipv4(const char *host) {
  int dots = 0, digits = 0, run = 0, value = 0;
  for (const char *p = host;; p++) {
    if (*p >= '0' && *p <= '9') {
      value = value * 10 + (*p - '0');
      if (++run > 3 || value > 255)
        return false;
      digits++;
    } else if (*p == '.' || *p == 0) {
      // An empty group fails here because run is still 0: a leading dot, two dots in a row, a
      // trailing dot or an empty string.
      if (run == 0)
        return false;
      run = value = 0;
      if (*p == 0)
        break;
      dots++;
    } else {
      return false;
    }
  }
  return dots == 3 && digits >= 4 && digits <= 12;
}

void log_with_name(const char *before, const char *name, const char *after, int category) {
  vesk_fixed_text message(before);
  message.append(name);
  message.append(after);
  log_message(message.c_str(), category, facility);
}

} // namespace

// Closes any file still open without the flush and fsync that finish_file does, then drops the
// connection.
vesk_http_downloader::~vesk_http_downloader() {
  close_file();
  socket.close();
}

void vesk_http_downloader::close_file() {
  if (file)
    std::fclose(file);
  // Cleared so that a second call, from the destructor or after finish_file, does nothing.
  file = nullptr;
}

bool vesk_http_downloader::finish_file() {
  if (!file)
    return true;
  // On disk before the caller renames it into place, so a crash cannot leave a short file there.
  bool ok = std::fflush(file) == 0;
  // The call comes before "&& ok", so fsync and fclose run even when an earlier step failed. The
  // file is closed whatever happens, and ok is false if any step failed.
  ok = fsync(fileno(file)) == 0 && ok;
  ok = std::fclose(file) == 0 && ok;
  file = nullptr;
  return ok;
}

int vesk_http_downloader::set_connection(const char *host, int port_number, int ssl_flag) {
  if (!host) {
    log_message("Error in vesk_http_downloader::set_connection(), NULL host name.", VESK_LOG_BAD_CALL, facility);
    return 0;
  }
  // Stored before the host is checked, so port and ssl change even when resolution then fails and
  // 0 is returned.
  port = port_number;
  ssl = ssl_flag;
  // A dotted address is copied as it is with no lookup; snprintf cuts it to the size of address.
  if (is_dotted_ipv4(host)) {
    std::snprintf(address, sizeof address, "%s", host);
    return 1;
  }
  in_addr resolved;
  if (!vesk_resolve_ipv4(host, &resolved) || !inet_ntop(AF_INET, &resolved, address, sizeof address))
    return 0;
  return 1;
}

int vesk_http_downloader::download(const char *host, const char *path, const char *destination_file) {
  if (!host) {
    log_message("Error in vesk_http_downloader::download(), NULL host.", VESK_LOG_BAD_CALL, facility);
    return 0;
  }
  if (!path) {
    log_message("Error in vesk_http_downloader::download(), NULL path.", VESK_LOG_BAD_CALL, facility);
    return 0;
  }
  if (!destination_file) {
    log_message("Error in vesk_http_downloader::download(), NULL destination file name.", VESK_LOG_BAD_CALL, facility);
    return 0;
  }
  // With a data hook set, the receive callbacks send the body to the hook, so a file download is
  // refused here.
  if (data_hook) {
    log_message("Error in vesk_http_downloader::download(), attempt to do file based download after setting data "
                "callback.",
                VESK_LOG_BAD_CALL, facility);
    return 0;
  }
  // The name is cut to the size of destination. A non-zero destination_length is what the receive
  // callbacks test to choose file mode, and it stays set after this call.
  std::snprintf(destination, sizeof destination, "%s", destination_file);
  destination_length = (int)std::strlen(destination);
  return exchange(host, path);
}

int vesk_http_downloader::download(const char *host, const char *path) {
  // No data hook check here; exchange refuses the call when neither a hook nor a file name is set.
  if (!host || !path) {
    log_message(!host ? "Error in vesk_http_downloader::download(), NULL host."
                      : "Error in vesk_http_downloader::download(), NULL path.",
                VESK_LOG_BAD_CALL, facility);
    return 0;
  }
  return exchange(host, path);
}

int vesk_http_downloader::exchange(const char *host, const char *path) {
  if (!destination_length && !data_hook) {
    log_message("Error in vesk_http_downloader::download(), NULL destination file name and NULL download data "
                "callback.",
                VESK_LOG_BAD_CALL, facility);
    return 0;
  }
  if (ssl)
    socket.enable_ssl();
  else
    socket.disable_ssl();
  // Connects to the address and port saved by set_connection; host is only handed to the engine
  // for the request.
  if (socket.connect_with_timeout(address, port, timeout_ms) != 1) {
    log_message("Error in vesk_http_downloader::download(), connect failed.", VESK_LOG_NETWORK, facility);
    return 0;
  }
  // A fresh engine for each exchange; each callback gets this downloader back through user_data.
  vesk_http_data_processor_oline engine;
  engine.user_data = this;
  engine.on_message_received = callback_message_received;
  engine.on_content_data_received = callback_content_data_received;
  engine.on_content_body_get_tx_data = callback_content_body_get_tx_data;
  engine.on_message_complete = callback_message_complete;
  engine.on_connection_close = callback_connection_close;
  if (!engine.start_http_GET(host, path)) {
    log_message("Error in vesk_http_downloader::download(), unable to start HTTP GET?", VESK_LOG_FAILURE, facility);
    socket.close();
    return 0;
  }

  // The exchange is stalled once no byte moved for stall_ms: each wait lasts at most what is left
  // of that (0 when nothing is), and never more than one socket time-out.
  auto last_progress = std::chrono::steady_clock::now();
  // With stall_ms 60000 and 58000 ms idle, the wait is 2000. With 30000 ms idle it is capped at
  // 5000. At 60000 ms idle or more it is 0, which means stalled.
  auto time_left = [&]() -> int {
    auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - last_progress);
    int64_t left = (int64_t)stall_ms - idle.count();
    return left <= 0 ? 0 : left < timeout_ms ? (int)left : (int)timeout_ms;
  };
  // Closes the socket and the file but does not remove a part-written destination file.
  auto stalled = [&]() {
    char message[160];
    std::snprintf(message, sizeof message,
                  "Error in vesk_http_downloader::download(), no data moved for %d seconds, giving up.",
                  stall_ms / 1000);
    log_message(message, VESK_LOG_FAILURE, facility);
    socket.close();
    close_file();
    return 0;
  };

  char buffer[block_size];
  while (socket.get_status() & vesk_tcp_socket::connected) {
    // The engine hands out the request bytes until it returns 0 or less. The inner loop then
    // resends from offset sent until a short write is finished.
    int n = engine.take_outgoing_data(buffer, block_size);
    if (n <= 0)
      break;
    for (int sent = 0; sent < n;) {
      int wait = time_left();
      if (!wait)
        return stalled();
      int w = socket.write_with_timeout(buffer + sent, n - sent, wait);
      if (w < 0) {
        log_message("Error in vesk_http_downloader::download(), blocking write failed.", VESK_LOG_FAILURE, facility);
        socket.close();
        close_file();
        return 0;
      }
      // A write of 0 bytes timed out with nothing sent, so the stall clock keeps running and the
      // loop tries again.
      if (w > 0)
        last_progress = std::chrono::steady_clock::now();
      sent += w;
    }
  }

  int result = 1;
  while (socket.get_status() & vesk_tcp_socket::connected) {
    int wait = time_left();
    if (!wait)
      return stalled();
    int n = socket.read_with_timeout(buffer, block_size, wait);
    // Nothing arrived within the wait, so last_progress stays as it was and time_left shrinks
    // toward a stall.
    if (n == 0)
      continue;
    last_progress = std::chrono::steady_clock::now();
    // A negative count means either a read error, told apart by read_error, or the server closing
    // the connection.
    if (n < 0) {
      if (socket.read_error != 0) {
        // With an unknown length, expected is -1, so all is false even after a full body.
        bool all = received == expected;
        if (!destination_length) {
          log_message(all ? "Error in vesk_http_downloader::download(), blocking read failed but all data received."
                          : "Error in vesk_http_downloader::download(), blocking read failed, not all bytes read.",
                      VESK_LOG_FAILURE, facility);
        } else if (all) {
          log_message("Error in vesk_http_downloader::download(), blocking read failed but file seems ok.  Keeping "
                      "file.",
                      VESK_LOG_FAILURE, facility);
        } else {
          log_message("Error in vesk_http_downloader::download(), blocking read failed, unknown file state.  Deleting "
                      "file.",
                      VESK_LOG_FAILURE, facility);
          close_file();
          // In file mode a body of unknown state is removed, so no part-written file is left at
          // the destination.
          std::remove(destination);
        }
        result = 0;
      } else if (!message_completed && !(headers_seen && body_to_close)) {
        // The server closed before the response was whole: a cut file must not pass for the real one.
        log_message("Error in vesk_http_downloader::download(), connection closed before the response was complete.",
                    VESK_LOG_FAILURE, facility);
        result = 0;
      }
      break;
    }
    // A negative result fails the download. Zero ends the loop with result still 1.
    int r = engine.process_received_data(buffer, n);
    if (r < 0) {
      log_message("Error in vesk_http_downloader::download(), http data fetch failed.", VESK_LOG_FAILURE, facility);
      result = 0;
      break;
    }
    if (r == 0)
      break;
  }
  socket.close();
  // A body that ran to the server's close is still open here; its last bytes may not be written.
  if (result == 1 && !finish_file()) {
    log_message("Warning in vesk_http_downloader::download(), unable to write all data to disk.  Bailing.",
                VESK_LOG_FAILURE, facility);
    result = 0;
  }
  // After finish_file this finds file already null. On failure it closes the file without the
  // fsync.
  close_file();
  return result;
}

int vesk_http_downloader::callback_message_received(void *user, vesk_http_data_processor_oline *engine) {
  auto *d = static_cast<vesk_http_downloader *>(user);
  // Each response starts afresh: nothing of an earlier one on the connection counts for it.
  d->status_code = engine->status_code;
  d->headers_seen = 1;
  d->message_completed = 0;
  // Not chunked and no Content-Length, so content_length is -1: the body ends only when the server
  // closes.
  d->body_to_close = !engine->chunked && engine->content_length < 0;
  if (d->destination_length) {
    d->received = 0;
    d->expected = engine->content_length;
    if (d->data_hook)
      return 1;
    // The check comes before fopen, so a failed status never creates or truncates the destination.
    if (engine->status_code != 200) {
      log_with_name("Warning in vesk_http_downloader::callback_message_received(), download failed for file '",
                    d->destination, "'.  Aborting download.", VESK_LOG_FAILURE);
      return 0;
    }
  } else {
    if (!d->data_hook) {
      log_message("Error in vesk_http_downloader::callback_message_received(), NULL destination file name and NULL "
                  "download data callback.",
                  VESK_LOG_BAD_CALL, facility);
      return 0;
    }
    d->received = 0;
    d->expected = engine->content_length;
    if (engine->status_code != 200) {
      log_message("Warning in vesk_http_downloader::callback_message_received(), download failed in callback mode.",
                  VESK_LOG_FAILURE, facility);
      return 0;
    }
  }
  // An unknown length (-1) passes here and is limited piece by piece in
  // callback_content_data_received. With a limit of 1000, a Content-Length of 1500 is refused
  // before any file is opened.
  if (d->max_body_bytes >= 0 && d->expected > d->max_body_bytes) {
    log_message("Warning in vesk_http_downloader::callback_message_received(), body longer than allowed.  Aborting "
                "download.",
                VESK_LOG_FAILURE, facility);
    return 0;
  }
  if (d->destination_length && !d->data_hook) {
    // Opened with "wb" only after the status and length are accepted; this truncates any existing
    // file.
    d->file = std::fopen(d->destination, "wb");
    if (!d->file) {
      log_with_name("Warning in vesk_http_downloader::callback_message_received(), unable to open output file '",
                    d->destination, "'.  Aborting download.", VESK_LOG_FAILURE);
      return 0;
    }
  }
  return 1;
}

int vesk_http_downloader::callback_content_data_received(void *user, const char *bytes, int count) {
  auto *d = static_cast<vesk_http_downloader *>(user);
  // A piece of zero or negative length stops the exchange.
  if (count < 1)
    return 0;
  // With a limit of 1000, received 900 and a piece of 200, the total 1100 is over the limit, so
  // the download stops before writing.
  if (d->max_body_bytes >= 0 && d->received + count > d->max_body_bytes) {
    log_message("Warning in vesk_http_downloader::callback_content_data_received(), body longer than allowed.  "
                "Bailing.",
                VESK_LOG_FAILURE, facility);
    return 0;
  }
  // The first piece reports 0 received first, so the caller sees the expected length before any
  // byte is counted.
  if (d->received == 0 && d->progress_hook)
    d->progress_hook(d->user_data, 0, d->expected);
  if (d->data_hook) {
    if (!d->data_hook(d->user_data, bytes, count))
      return 0;
  } else if (!d->file) {
    log_message("Warning in vesk_http_downloader::callback_content_data_received(), attempt to download data via "
                "callback, only no callback set.",
                VESK_LOG_FAILURE, facility);
    return 0;
  } else if (std::fwrite(bytes, 1, (size_t)count, d->file) != (size_t)count) {
    log_message("Warning in vesk_http_downloader::callback_content_data_received(), unable to write all data to "
                "disk.  Bailing.",
                VESK_LOG_FAILURE, facility);
    return 0;
  }
  // Counted only after the hook or the file took the whole piece, so received is never more than
  // what was delivered.
  d->received += count;
  if (d->progress_hook)
    d->progress_hook(d->user_data, d->received, d->expected);
  return 1;
}

// The downloader only sends GET with no body, so this returns -1 as a failure.
int vesk_http_downloader::callback_content_body_get_tx_data(void *, char *, int) {
  log_message("Error in vesk_http_downloader::callback_content_body_get_tx_data(), this callback should never be "
              "invoked.",
              VESK_LOG_BAD_CALL, facility);
  return -1;
}

int vesk_http_downloader::callback_message_complete(void *user, vesk_http_data_processor_oline *, int64_t) {
  auto *d = static_cast<vesk_http_downloader *>(user);
  d->message_completed = 1;
  // The file is synced and closed at the end of the message, so the later finish_file in exchange
  // has nothing left to do.
  if (!d->finish_file()) {
    log_message("Warning in vesk_http_downloader::callback_content_data_received(), unable to write all data to "
                "disk.  Bailing.",
                VESK_LOG_FAILURE, facility);
    return 0;
  }
  return 1;
}

// The engine reports that the connection is ending, and the socket is closed.
void vesk_http_downloader::callback_connection_close(void *user) { static_cast<vesk_http_downloader *>(user)->socket.close(); }
