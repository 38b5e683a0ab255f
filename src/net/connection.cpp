// Connect, poll and write for the game connection; everything runs on the GUI thread.
#include "net/connection.h"

#include "support/host_port.h"
#include "support/log.h"
#include "support/threads.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <netdb.h>
#include <string>

const char *const vesk_client_version = "1.096-g64-rc5";

namespace {
const char *const built_in_host = "play.quorveth.net";

// A dotted address stays as it is; a name is looked up, first IPv4 answer taken.
bool resolve(const char *host, char *address, int size) {
  in_addr parsed;
  if (inet_pton(AF_INET, host, &parsed) == 1) {
    inet_ntop(AF_INET, &parsed, address, (socklen_t)size);
    return true;
  }
  addrinfo hints = {};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo *found = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found)
    return false;
  inet_ntop(AF_INET, &((sockaddr_in *)found->ai_addr)->sin_addr, address, (socklen_t)size);
  freeaddrinfo(found);
  return true;
}
long long now_us() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

} // namespace

// A name lookup on a thread of its own. The connection that asked may give it up; the thread
// then finishes alone, and the last of the two frees it.
struct vesk_host_lookup {
  std::mutex mutex;
  bool done = false;
  bool found = false;
  char address[64] = "";
  std::string host;
};

namespace {

void run_lookup(void *data) {
  std::shared_ptr<vesk_host_lookup> *owned = static_cast<std::shared_ptr<vesk_host_lookup> *>(data);
  std::shared_ptr<vesk_host_lookup> lookup = *owned;
  delete owned;
  char address[64];
  bool found = resolve(lookup->host.c_str(), address, sizeof address);
  std::lock_guard<std::mutex> lock(lookup->mutex);
  lookup->found = found;
  if (found)
    std::snprintf(lookup->address, sizeof lookup->address, "%s", address);
  lookup->done = true;
}

} // namespace

vesk_connection::vesk_connection() {
  set_server(built_in_host, default_port);
  const char *override_server = std::getenv("QUORVETH_SERVER");
  if (override_server && *override_server) {
    char name[sizeof host];
    int p = default_port;
    if (vesk_parse_host_port(override_server, name, sizeof name, default_port, &p))
      set_server(name, p);
    else
      // Whoever set it meant another server than the built-in one: none is tried.
      std::snprintf(server_error, sizeof server_error,
                    "QUORVETH_SERVER '%.200s' is not host or host:port with a port from 1 to 65535: not connecting.",
                    override_server);
  }
}

void vesk_connection::set_server(const char *name, int server_port) {
  server_error[0] = 0;
  std::snprintf(host, sizeof host, "%s", name ? name : "");
  port = server_port > 0 ? server_port : default_port;
}

void vesk_connection::queue_hello() {
  outgoing.clear();
  outgoing.append("_qvClient");
  outgoing.append(hello_id);
  outgoing.append(" ");
  outgoing.append(vesk_client_version);
  outgoing.append("\n");
}

void vesk_connection::start_connect(int want_port, const char *client_id) {
  close();
  if (server_error[0]) {
    if (vesk_debug_level > 0)
      format_message("vesk_mw::socket_connect() - %s\n", server_error);
    // Told by the next poll, as every other end of an attempt is.
    phase = refused;
    return;
  }
  socket.enable_ssl();
  // Send the server's name in the handshake, not the address it resolved to, and verify the
  // certificate against that name.
  socket.set_server_name(host);
  socket.set_verify_host(host);
  trust_checked = false;
  connect_port = want_port < 1 ? port : want_port;
  std::snprintf(hello_id, sizeof hello_id, "%s", client_id ? client_id : "");
  phase = looking_up;
  phase_deadline_us = now_us() + (long long)lookup_timeout_ms * 1000;
  lookup = std::make_shared<vesk_host_lookup>();
  lookup->host = host;
  in_addr parsed;
  if (inet_pton(AF_INET, host, &parsed) == 1) {
    // An address needs no lookup.
    lookup->found = resolve(host, lookup->address, sizeof lookup->address);
    lookup->done = true;
    return;
  }
  auto *handed = new std::shared_ptr<vesk_host_lookup>(lookup);
  if (!vesk_thread_create("host lookup", run_lookup, handed)) {
    delete handed;
    lookup->done = true;
  }
}

bool vesk_connection::connect_step(vesk_connection_events &events) {
  if (phase == refused) {
    phase = idle;
    events.disconnected(server_error);
    return false;
  }
  const long long now = now_us();
  if (phase == looking_up) {
    bool done, found;
    char address[64];
    {
      std::lock_guard<std::mutex> lock(lookup->mutex);
      done = lookup->done;
      found = lookup->found;
      std::snprintf(address, sizeof address, "%s", lookup->address);
    }
    if (!done && now < phase_deadline_us)
      return true;
    lookup.reset();
    if (!found) {
      phase = idle;
      events.disconnected("Unable to look up address for game server.");
      return false;
    }
    if (vesk_debug_level > 1)
      format_message("vesk_mw::socket_connect() - dns lookup ok, address '%s', port %d.\n", address, connect_port);
    phase = connecting;
    phase_deadline_us = now + (long long)connect_timeout_ms * 1000;
    if (socket.start_nonblocking_connect(address, connect_port) < 0) {
      close();
      events.disconnected("Unable to connect to server.");
      return false;
    }
  }
  // The TCP connect and then the TLS handshake, a step each time the socket is asked.
  int status = socket.get_status();
  if (status == vesk_tcp_socket::connected) {
    if (vesk_debug_level > 1)
      format_message("vesk_mw::socket_connect() - socket connect ok.\n");
    if (!check_server(events))
      return false;
    finish_connect(events);
    return false;
  }
  if ((status == vesk_tcp_socket::connecting || status == vesk_tcp_socket::handshaking) && now < phase_deadline_us)
    return true;
  close();
  events.disconnected("Unable to connect to server.");
  return false;
}

std::string vesk_connection::known_servers_path() const {
  return known_servers_file.empty() ? vesk_known_servers_path() : known_servers_file;
}

bool vesk_connection::check_server(vesk_connection_events &events) {
  trust_checked = false;
  if (!socket.ssl)
    return true;
  vesk_key_fingerprint fingerprint;
  if (!vesk_peer_fingerprint(socket.ssl, &fingerprint)) {
    // Without a key there is nothing to recognise the server by.
    if (vesk_debug_level > 0)
      format_message("vesk_connection::check_server() - the server showed no certificate key.\n");
    close();
    events.disconnected("The server did not identify itself: not connecting.");
    return false;
  }
  const std::string path = known_servers_path();
  trust = vesk_check_server_trust(path.c_str(), host, port, vesk_peer_verify_result(socket.ssl), fingerprint,
                                  vesk_today_text().c_str());
  trust_checked = true;
  if (vesk_debug_level > 1) {
    static const char *const outcomes[] = {"verified by an authority", "first connection, key recorded",
                                           "key as recorded", "key changed, connection held"};
    char text[vesk_fingerprint_text_size];
    vesk_format_fingerprint(fingerprint, text);
    format_message("vesk_connection::check_server() - %s:%d verify result %ld, %s, key %s.\n", host, port,
                   trust.verify_result, outcomes[trust.outcome], text);
  }
  if (trust.outcome == vesk_trust_changed) {
    phase = held;
    held_data.clear();
    events.server_checked(trust);
    return false;
  }
  events.server_checked(trust);
  // The player may have given up the connection from the report.
  return socket.state == vesk_tcp_socket::connected;
}

void vesk_connection::finish_connect(vesk_connection_events &events) {
  phase = idle;
  queue_hello();
  was_connected = true;
  events.connected();
}

bool vesk_connection::release_hold(vesk_connection_events &events, bool trust_new_key) {
  if (phase != held)
    return false;
  if (trust_new_key) {
    const std::string path = known_servers_path();
    bool saved = vesk_record_server_key(path.c_str(), host, port, trust.fingerprint, vesk_today_text().c_str());
    if (!saved && vesk_debug_level > 0)
      format_message("vesk_connection::release_hold() - unable to record the new key in '%s'.\n", path.c_str());
    trust.file_failed = !saved;
  }
  std::string kept;
  kept.swap(held_data);
  finish_connect(events);
  if (!kept.empty() && socket.state == vesk_tcp_socket::connected)
    events.received(kept.data(), (int)kept.size());
  return true;
}

void vesk_connection::poll_held(vesk_connection_events &events) {
  char buffer[read_size];
  while ((int)held_data.size() < held_limit) {
    int room = held_limit - (int)held_data.size();
    int n = socket.nonblocking_read(buffer, room < read_size ? room : read_size);
    if (n > 0) {
      held_data.append(buffer, (size_t)n);
      continue;
    }
    if (n == 0)
      return;
    int error = socket.read_error;
    close();
    events.disconnected(error == 0 ? "Connection closed by server." : "Connection to server lost.");
    return;
  }
}

void vesk_connection::send_line(const char *text) {
  outgoing.append(text);
  outgoing.append("\n");
}

void vesk_connection::close() {
  phase = idle;
  held_data.clear();
  lookup.reset();
  socket.close();
  outgoing.clear();
  // Whatever ended the connection, the next poll must not report the end a second time.
  was_connected = false;
}

bool vesk_connection::is_connected() { return phase != held && socket.get_status() == vesk_tcp_socket::connected; }

void vesk_connection::poll(vesk_connection_events &events) {
  if (phase == held) {
    poll_held(events);
    return;
  }
  if (phase != idle) {
    connect_step(events);
    return;
  }
  int status = socket.get_status();
  if (!was_connected) {
    if (status == vesk_tcp_socket::connected)
      was_connected = true;
    return;
  }
  if (status != vesk_tcp_socket::connected) {
    if (vesk_debug_level > 0)
      format_message("vesk_mw::socket_handler() - abnormal connection failure?\n");
    was_connected = false;
    events.disconnected("Connection to server lost.");
    return;
  }
  char buffer[read_size];
  // A server that sends as fast as we read would otherwise keep the tick, and with it the whole
  // event loop, for as long as its flood lasts.
  const auto started = std::chrono::steady_clock::now();
  const auto budget = std::chrono::microseconds(read_budget_us);
  for (;;) {
    int n = socket.nonblocking_read(buffer, read_size);
    if (n > 0) {
      events.received(buffer, n);
      // A handler may have ended the connection (a local command, a disconnect).
      if (socket.state != vesk_tcp_socket::connected)
        return;
      if (std::chrono::steady_clock::now() - started >= budget)
        break;
      continue;
    }
    if (n == 0)
      break;
    was_connected = false;
    events.disconnected(socket.read_error == 0 ? "Connection closed by server." : "Connection to server lost.");
    return;
  }
  if (outgoing.size() > 0) {
    int n = socket.nonblocking_write(outgoing.data(), outgoing.size());
    if (n < 0) {
      was_connected = false;
      events.disconnected("Connection to server lost.");
    } else {
      outgoing.consume(n);
    }
  }
}
