// The game connection without its window: connect over TLS and send the hello line, poll the
// socket from the tick (read until it would block or the tick's read budget is spent, write what
// is buffered), and tell the owner what arrived and how a connection ended. The main window holds
// one by value.
#pragma once

#include "net/outgoing_buffer.h"
#include "net/tcp_socket.h"

#include <memory>

class vesk_connection_events {
public:
  virtual ~vesk_connection_events() = default;
  // One received chunk.
  virtual void received(const char *data, int count) = 0;
  // The connection ended, or a connect failed; reason is the text the player is shown.
  virtual void disconnected(const char *reason) = 0;
  // A connect begun with start_connect is through: the hello line is queued.
  virtual void connected() {}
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
  // A connect begun with start_connect that has not ended yet.
  bool is_connecting() const { return phase != idle; }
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

private:
  enum connect_phase { idle, refused, looking_up, connecting };
  // The steps of start_connect, one a poll; true while it goes on.
  bool connect_step(vesk_connection_events &events);
  void queue_hello();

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
