// "host" or "host:port", the form of the environment variables that point the client at other
// servers (QUORVETH_SERVER, QUORVETH_WEB_SERVER).
#pragma once

// True with the host in host (a text of at most host_size - 1 bytes) and the port in *port
// (default_port when the text names none). False, leaving both alone, when the text is empty,
// names no host, holds a host that does not fit, or ends in ":" with anything but a whole number
// from 1 to 65535 after it.
bool vesk_parse_host_port(const char *text, char *host, int host_size, int default_port, int *port);
