// Host names of the game's web server and the page URLs built on them.
#include "update/web_links.h"

#include "support/host_port.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

const char *const vesk_web_address_text = "www.quorveth.net";

namespace {
const char *const main_host = "www.quorveth.net";
const char *const help_host = "help.quorveth.net";

// Holds the QUORVETH_WEB_SERVER value as split by vesk_parse_host_port, or an error text when the
// value was refused.
struct web_override {
  char host[256] = "";
  int port = 0;
  char error[400] = "";
  web_override() {
    const char *value = std::getenv("QUORVETH_WEB_SERVER");
    if (!value || !*value)
      return;
    // Whoever set it meant another server: a value that names none is refused, not guessed at.
    if (!vesk_parse_host_port(value, host, sizeof host, 80, &port)) {
      host[0] = 0;
      port = 0;
      std::snprintf(error, sizeof error,
                    "QUORVETH_WEB_SERVER '%.200s' is not host or host:port with a port from 1 to 65535: the sound "
                    "pack is not updated, and web pages open on the game's own web server.",
                    value);
    }
  }
};

const web_override &override_server() {
  // Built on the first call, so the environment is read once; later changes to the variable have
  // no effect.
  static web_override o;
  return o;
}
} // namespace

// Null when the variable is not set or was accepted.
const char *vesk_web_server_error() { return override_server().error[0] ? override_server().error : nullptr; }

const char *vesk_web_host() { return override_server().host[0] ? override_server().host : main_host; }

int vesk_web_port() { return override_server().port > 0 ? override_server().port : 80; }

// The path is appended as given, with no slash added.
void vesk_web_url(const char *path, bool help_server, vesk_fixed_text &url) {
  const web_override &o = override_server();
  url.set("http://");
  if (o.host[0]) {
    url.append(o.host);
    if (o.port > 0 && o.port != 80)
      url.appendf(":%d", o.port);
  } else if (help_server) {
    url.append(help_host);
    url.append(":8080");
  } else {
    url.append(main_host);
  }
  url.append(path);
}
