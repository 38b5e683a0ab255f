// Reading and writing the known_servers file; the save reuses the settings' replacement file so
// that a crash mid-save leaves the old file whole.
#include "net/known_servers.h"

#include "config/settings_file.h"
#include "support/words.h"
#include "support/config_directory.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// format writes this at the top of every save. parse skips it on the next load because each of its
// lines starts with '#'.
const char *const header = "# Servers this client has met: host, port, SHA-256 of the server's public key, first seen.\n"
                           "# A line is removed with //certificate forget while that server is configured.\n";

// Counting '\r' as blank lets CRLF lines split into the same words as LF lines.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// A word of printable bytes other than blanks.
bool is_word(const char *text, size_t length) {
  if (length == 0)
    return false;
  for (size_t i = 0; i < length; i++) {
    unsigned char c = (unsigned char)text[i];
    // Control bytes, space and every byte from 127 up are refused, so a host name with non-ASCII
    // bytes cannot be stored.
    if (c <= ' ' || c >= 127)
      return false;
  }
  return true;
}

bool parse_port(const char *text, size_t length, int *port) {
  // A leading zero is refused, so "0" and "080" fail. At most five digits keeps value below
  // 100000, so it cannot overflow before the range check.
  if (length == 0 || length > 5 || text[0] == '0')
    return false;
  int value = 0;
  for (size_t i = 0; i < length; i++) {
    if (text[i] < '0' || text[i] > '9')
      return false;
    value = value * 10 + (text[i] - '0');
  }
  if (value < 1 || value > 65535)
    return false;
  *port = value;
  return true;
}

bool is_date(const char *text, size_t length) {
  if (length != 10 || text[4] != '-' || text[7] != '-')
    return false;
  for (size_t i = 0; i < length; i++)
    if (i != 4 && i != 7 && (text[i] < '0' || text[i] > '9'))
      return false;
  // Only the shape and the month and day ranges are checked. The year can be any four digits, and
  // day 31 passes in every month.
  int month = (text[5] - '0') * 10 + (text[6] - '0');
  int day = (text[8] - '0') * 10 + (text[9] - '0');
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// Splits a line into at most `most` blank-separated words; false when there are more.
int split_words(const char *line, size_t length, const char **words, size_t *lengths, int most) {
  // Returns the number of words found, or most + 1 as soon as a word beyond most turns up. The
  // caller's "!= 4" therefore means exactly four words.
  int count = 0;
  size_t i = 0;
  while (i < length) {
    while (i < length && is_blank(line[i]))
      i++;
    if (i >= length)
      break;
    size_t start = i;
    while (i < length && !is_blank(line[i]))
      i++;
    if (count == most)
      return most + 1;
    words[count] = line + start;
    lengths[count] = i - start;
    count++;
  }
  return count;
}

bool parse_entry(const char *line, size_t length, vesk_known_server &entry) {
  const char *words[4];
  size_t lengths[4];
  if (split_words(line, length, words, lengths, 4) != 4)
    return false;
  // The 255-byte limit is the same one set applies, so every entry set stores can be parsed back.
  if (!is_word(words[0], lengths[0]) || lengths[0] > 255)
    return false;
  if (!parse_port(words[1], lengths[1], &entry.port))
    return false;
  if (!vesk_parse_fingerprint(words[2], lengths[2], &entry.fingerprint))
    return false;
  if (!is_date(words[3], lengths[3]))
    return false;
  entry.host.assign(words[0], lengths[0]);
  entry.first_seen.assign(words[3], lengths[3]);
  return true;
}

// Empty lines, blank-only lines and lines whose first non-blank byte is '#' all count as comments.
bool is_comment(const char *line, size_t length) {
  size_t i = 0;
  while (i < length && is_blank(line[i]))
    i++;
  return i == length || line[i] == '#';
}

} // namespace

bool operator==(const vesk_key_fingerprint &a, const vesk_key_fingerprint &b) {
  return std::memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0;
}

void vesk_format_fingerprint(const vesk_key_fingerprint &fingerprint, char out[vesk_fingerprint_text_size]) {
  static const char digits[] = "0123456789abcdef";
  int at = 0;
  // Thirty-two bytes give 64 hex digits and 31 colons, 95 characters in all, plus the terminating
  // zero.
  for (int i = 0; i < 32; i++) {
    if (i > 0)
      out[at++] = ':';
    out[at++] = digits[fingerprint.bytes[i] >> 4];
    out[at++] = digits[fingerprint.bytes[i] & 15];
  }
  out[at] = 0;
}

bool vesk_parse_fingerprint(const char *text, size_t length, vesk_key_fingerprint *out) {
  // Two forms are accepted: 95 characters with colons, as format writes them, or the 64 hex digits
  // alone. On any failure *out is left untouched.
  if (!text || (length != 95 && length != 64))
    return false;
  const bool colons = length == 95;
  vesk_key_fingerprint parsed;
  size_t at = 0;
  for (int i = 0; i < 32; i++) {
    if (colons && i > 0 && text[at++] != ':')
      return false;
    int high = hex_digit(text[at]), low = hex_digit(text[at + 1]);
    if (high < 0 || low < 0)
      return false;
    parsed.bytes[i] = (unsigned char)(high * 16 + low);
    at += 2;
  }
  *out = parsed;
  return true;
}

void vesk_known_servers::parse(const char *text, size_t length) {
  entries.clear();
  damaged.clear();
  first_damaged_line = 0;
  if (!text)
    return;
  // Bytes past max_file_bytes are ignored, and a line cut at that point is treated like any other
  // line.
  if (length > max_file_bytes)
    length = max_file_bytes;
  size_t at = 0;
  int number = 0;
  while (at < length) {
    const char *line = text + at;
    const char *end = static_cast<const char *>(std::memchr(line, '\n', length - at));
    size_t line_length = end ? (size_t)(end - line) : length - at;
    // The last line may lack a newline. `at` then moves to length and the loop ends.
    at += line_length + (end ? 1 : 0);
    number++;
    // Lines past max_lines go neither into entries nor into damaged, so format drops them on the
    // next save.
    if (number > max_lines)
      break;
    if (line_length <= (size_t)max_line_bytes && is_comment(line, line_length))
      continue;
    vesk_known_server entry;
    if (line_length <= (size_t)max_line_bytes && parse_entry(line, line_length, entry)) {
      // A second line for the same server is not trusted over the first.
      if (!find(entry.host.c_str(), entry.port)) {
        entries.push_back(entry);
        continue;
      }
    }
    // Line numbers count from 1, so 0 here means no line was damaged.
    if (!first_damaged_line)
      first_damaged_line = number;
    // Whole, however long: a cut line could read as an entry the next time.
    damaged.emplace_back(line, line_length);
  }
}

// Entries come first in their stored order, then damaged lines byte for byte. A save therefore
// moves damaged lines to the end of the file but keeps them.
std::string vesk_known_servers::format() const {
  std::string out = header;
  char fingerprint[vesk_fingerprint_text_size];
  for (const vesk_known_server &e : entries) {
    vesk_format_fingerprint(e.fingerprint, fingerprint);
    out += e.host;
    out += ' ';
    out += std::to_string(e.port);
    out += ' ';
    out += fingerprint;
    out += ' ';
    out += e.first_seen;
    out += '\n';
  }
  for (const std::string &line : damaged) {
    out += line;
    out += '\n';
  }
  return out;
}

// A linear search for an exact, case-sensitive match on host and port.
const vesk_known_server *vesk_known_servers::find(const char *host, int port) const {
  if (!host)
    return nullptr;
  for (const vesk_known_server &e : entries)
    if (e.port == port && e.host == host)
      return &e;
  return nullptr;
}

bool vesk_known_servers::set(const char *host, int port, const vesk_key_fingerprint &fingerprint,
                             const char *first_seen) {
  // set applies the same checks as parse_entry, and it also refuses a host starting with '#',
  // which would read back as a comment.
  if (!host || !first_seen || port < 1 || port > 65535)
    return false;
  size_t host_length = std::strlen(host);
  if (!is_word(host, host_length) || host_length > 255 || host[0] == '#' ||
      !is_date(first_seen, std::strlen(first_seen)))
    return false;
  for (vesk_known_server &e : entries) {
    // An existing entry is overwritten in place, first_seen included. A new one is appended.
    if (e.port == port && e.host == host) {
      e.fingerprint = fingerprint;
      e.first_seen = first_seen;
      return true;
    }
  }
  vesk_known_server entry;
  entry.host = host;
  entry.port = port;
  entry.fingerprint = fingerprint;
  entry.first_seen = first_seen;
  entries.push_back(entry);
  return true;
}

bool vesk_known_servers::remove(const char *host, int port) {
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    // Only the first match is removed. parse never keeps two entries for the same host and port.
    if (it->port == port && host && it->host == host) {
      entries.erase(it);
      return true;
    }
  }
  return false;
}

std::string vesk_known_servers_path() {
  const char *directory = vesk_client_get_config_directory();
  // With no configuration directory the path is empty, and the load and save functions then refuse
  // it.
  if (!directory || !*directory)
    return std::string();
  std::string path = directory;
  if (path.back() != '/')
    path += '/';
  return path + "known_servers";
}

bool vesk_load_known_servers(const char *path, vesk_known_servers &servers) {
  // The list is emptied first, so it is empty after any failure. A missing file (ENOENT) is
  // reported as success, which is the normal case before the first server has been recorded.
  servers.parse(nullptr, 0);
  if (!path || !*path)
    return false;
  FILE *file = std::fopen(path, "rb");
  if (!file)
    return errno == ENOENT;
  std::string text;
  char buffer[8192];
  size_t n;
  // A read may overshoot max_file_bytes by up to one buffer. parse cuts the text back.
  while (text.size() < vesk_known_servers::max_file_bytes && (n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
    text.append(buffer, n);
  bool ok = !std::ferror(file);
  std::fclose(file);
  servers.parse(text.data(), text.size());
  return ok;
}

bool vesk_save_known_servers(const char *path, const vesk_known_servers &servers) {
  if (path && *path) {
    // Nothing else would remove what a save killed before its rename left behind. (The suffix
    // must follow at least one character of the name: "_servers" of "known_servers".)
    std::string folder(path);
    size_t slash = folder.rfind('/');
    // The folder is worked out from the path: "known_servers" gives ".", "/known_servers" gives
    // "/", and "a/known_servers" gives "a".
    folder = slash == std::string::npos ? "." : folder.substr(0, slash ? slash : 1);
    vesk_remove_abandoned_replacements(folder.c_str(), "_servers");
  }
  vesk_replacement_file file;
  if (!file.open(path, 0600))
    return false;
  std::string text = servers.format();
  // A short write abandons the replacement file, and false is returned. Otherwise the result of
  // commit decides.
  if (std::fwrite(text.data(), 1, text.size(), file.file()) != text.size()) {
    file.abandon();
    return false;
  }
  return file.commit();
}

std::string vesk_today_text() {
  std::time_t now = std::time(nullptr);
  std::tm local;
  char text[16] = "1970-01-01";
  // If localtime_r fails, the preset text is returned unchanged.
  if (localtime_r(&now, &local))
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}
