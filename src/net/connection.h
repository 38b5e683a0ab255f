// The game connection without its window: connect over TLS and send the hello line, poll the
// socket from the tick (read until it would block or the tick's read budget is spent, write what
// is buffered), and tell the owner what arrived and how a connection ended. The main window holds
// one by value.
#pragma once

#include "net/outgoing_buffer.h"
#include "net/server_trust.h"
#include "net/tcp_socket.h"

#include <memory>
#include <string>

class vesk_connection_events {
public:
  virtual ~vesk_connection_events() = default;
  // One received chunk.
  virtual void received(const char *data, int count) = 0;
  // The connection ended, or a connect failed; reason is the text the player is shown.
  virtual void disconnected(const char *reason) = 0;
  // A connect begun with start_connect is through: the hello line is queued.
  virtual void connected() {}
  // The server's key was checked after the handshake. With vesk_trust_changed the connection is
  // held (see vesk_connection::is_held) until release_hold or close; otherwise connected follows.
  virtual void server_checked(const vesk_trust_report &report) { (void)report; }
};

struct vesk_host_lookup;

class vesk_connection {
public:
  static const int default_port = 3102;
  static const int read_size = 10000;
  static const int connect_timeout_ms = 5000;
  // Half of the 20 ms tick. A tick that outlasts the period finds its timer due again at once,
  // and the event loop then neither paints nor answers the window manager until the flood ends.
  static const int default_read_budget_us = 10000;

  // The game server: the built-in host, or QUORVETH_SERVER ("host" or "host:port"). A value of
  // another form is refused: then every connect fails with a reason that names the variable,
  // until set_server chooses a server.
  vesk_connection();
  void set_server(const char *host, int port);
  const char *get_host() const { return host; }
  int get_port() const { return port; }

  // Connects (port below 1: the server's port) without waiting: the name is looked up on a
  // thread of its own, the TCP connect and the TLS handshake go on in the polls, each within its
  // time limit, and the polls report the end: connected, with the hello line queued, or
  // disconnected with the reason to show. An attempt under way is given up first.
  void start_connect(int port, const char *client_id);
  // A connect begun with start_connect that has not ended yet (a held one included).
  bool is_connecting() const { return phase != idle; }
  // Through the handshake with a server whose key changed, waiting for the player: nothing is
  // sent, not even the hello line, and what the server sends is kept back (up to held_limit
  // bytes; the rest waits in the socket). A drop of the server still ends it as usual.
  bool is_held() const { return phase == held; }
  // Ends the hold: with trust_new_key the key is recorded for the server; then the connection
  // goes on as any other (the hello line, connected, the kept-back data). False when not held.
  bool release_hold(vesk_connection_events &events, bool trust_new_key);
  // The check of the current (or last) connection; outcome and fingerprint are meaningful once
  // a TLS connection got through its handshake.
  const vesk_trust_report &last_trust() const { return trust; }
  bool has_trust_report() const { return trust_checked; }
  // One poll of the tick: reads until it would block, or stops after the first read that ends past
  // read_budget_us (whatever is unread stays queued in the socket, in order, for the next poll);
  // then writes once.
  void poll(vesk_connection_events &events);
  // Closes the socket, empties the outgoing buffer and forgets having been connected, or gives
  // up a connect under way.
  void close();
  bool is_connected();

  void append_outgoing_string(const char *text) { outgoing.append(text); }
  // The text and a line feed.
  void send_line(const char *text);

  vesk_tcp_socket socket;
  vesk_outgoing_buffer outgoing;
  bool first_connect_done = false;
  bool was_connected = false;
  int read_budget_us = default_read_budget_us;
  // How long a name lookup may take before the connect is given up (a resolver that never
  // answers would otherwise leave the player waiting for ever).
  int lookup_timeout_ms = 15000;
  // Where the server keys are recorded; empty: known_servers in the configuration directory.
  std::string known_servers_file;
  std::string known_servers_path() const;
  static const int held_limit = 256 * 1024;

private:
  enum connect_phase { idle, refused, looking_up, connecting, held };
  // The steps of start_connect, one a poll; true while it goes on.
  bool connect_step(vesk_connection_events &events);
  // After the handshake: judges the server's key; false when the connect must not go on yet.
  bool check_server(vesk_connection_events &events);
  void finish_connect(vesk_connection_events &events);
  void poll_held(vesk_connection_events &events);
  void queue_hello();

  vesk_trust_report trust;
  bool trust_checked = false;
  std::string held_data;

  char host[256];
  int port = default_port;
  connect_phase phase = idle;
  int connect_port = 0;
  long long phase_deadline_us = 0;
  char hello_id[64] = "";
  std::shared_ptr<vesk_host_lookup> lookup;
  char server_error[400] = "";
};

extern const char *const vesk_client_version;
