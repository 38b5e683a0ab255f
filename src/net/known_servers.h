// The known_servers file: the key each game server showed the first time it was met, one line per
// host and port, so that a later change of key can be noticed. Parse, format and atomic save.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// A SHA-256 digest of a server's public key (its DER SubjectPublicKeyInfo).
struct vesk_key_fingerprint {
  unsigned char bytes[32];
};

bool operator==(const vesk_key_fingerprint &a, const vesk_key_fingerprint &b);
inline bool operator!=(const vesk_key_fingerprint &a, const vesk_key_fingerprint &b) { return !(a == b); }

// Colon-separated lower-case hex pairs, as `openssl dgst -sha256 -c` prints them: 95 characters.
const int vesk_fingerprint_text_size = 96;
void vesk_format_fingerprint(const vesk_key_fingerprint &fingerprint, char out[vesk_fingerprint_text_size]);
// The text form above in either case, or 64 hex digits without colons. False for anything else.
bool vesk_parse_fingerprint(const char *text, size_t length, vesk_key_fingerprint *out);

struct vesk_known_server {
  std::string host;
  int port = 0;
  vesk_key_fingerprint fingerprint;
  std::string first_seen; // YYYY-MM-DD
};

class vesk_known_servers {
public:
  // Lines longer than this, and lines past the count, are damaged; a bigger file is read only up
  // to max_file_bytes.
  static const int max_line_bytes = 1000;
  static const int max_lines = 10000;
  static const size_t max_file_bytes = 4 * 1024 * 1024;

  // Replaces the content with what text holds. Blank lines and lines starting with '#' are
  // comments; every other line that is not "host port fingerprint date" is damaged: it is kept
  // for the next save as it was, but never trusted.
  void parse(const char *text, size_t length);
  // The file's text: a comment header, the entries, then the damaged lines as they came.
  std::string format() const;

  // The entry of host and port, or null.
  const vesk_known_server *find(const char *host, int port) const;
  // Adds the entry, or replaces the fingerprint and date of the one there. False (nothing
  // changed) for a host or date that could not be read back: empty, blanks, control bytes.
  bool set(const char *host, int port, const vesk_key_fingerprint &fingerprint, const char *first_seen);
  // True when an entry went.
  bool remove(const char *host, int port);

  std::vector<vesk_known_server> entries;
  // Damaged lines as read (without their line feed), and the 1-based number of the first.
  std::vector<std::string> damaged;
  int first_damaged_line = 0;
};

// The file in the configuration directory; empty before the directory is set up.
std::string vesk_known_servers_path();
// Reads the file: true when it was read or does not exist (then empty), false when it exists and
// cannot be read.
bool vesk_load_known_servers(const char *path, vesk_known_servers &servers);
// Replaces the file through a temporary file and a rename, as the settings are saved.
bool vesk_save_known_servers(const char *path, const vesk_known_servers &servers);
// The local date as YYYY-MM-DD.
std::string vesk_today_text();
