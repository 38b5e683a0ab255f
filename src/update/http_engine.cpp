// The HTTP/1.1 client engine: request text, line assembly, status and header fields, and the
// Content-Length, close-delimited and chunked bodies.
#include "update/http_engine.h"

#include "support/fixed_text.h"
#include "support/log.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// Facility number passed with every log_message call made from this file.
const int facility = 81;
// Two below line_capacity, so line[line_length] always has room for the terminating zero that
// assemble_line writes after at most 5998 kept bytes.
const int max_line_kept = 5998;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Copies the next word of *p (blanks and tabs, plus `extra` separators, end it) into word.
bool next_word(const char **p, char *word, int capacity, const char *extra = "") {
  // Leading separators are skipped first; a word longer than capacity - 1 is cut short in word,
  // but *p still moves past all of it, so the next call starts after the whole word.
  const char *s = *p;
  while (*s && (is_blank(*s) || std::strchr(extra, *s)))
    s++;
  int n = 0;
  while (*s && !is_blank(*s) && !std::strchr(extra, *s)) {
    if (n < capacity - 1)
      word[n++] = *s;
    s++;
  }
  word[n] = 0;
  *p = s;
  // False only when nothing but separators was left; a truncated word still counts as found.
  return n > 0;
}

// A whole number of digits only, at most INT_MAX.
bool parse_count(const char *word, int64_t *value) {
  // An empty word, a sign or any blank makes it fail, so "+5" and " 5" are refused.
  if (!*word)
    return false;
  int64_t v = 0;
  for (const char *s = word; *s; s++) {
    if (*s < '0' || *s > '9')
      return false;
    v = v * 10 + (*s - '0');
    // Checked after every digit, so v never nears the int64_t limit: "2147483647" passes and
    // "2147483648" fails on its last digit.
    if (v > INT_MAX)
      return false;
  }
  *value = v;
  return true;
}

// Logs text, then line, then after as one message under the given category.
void warn_with_line(const char *text, const char *line, int category, const char *after = "") {
  vesk_fixed_text message(text);
  message.append(line);
  message.append(after);
  log_message(message.c_str(), category, facility);
}

} // namespace

vesk_http_data_processor_oline::vesk_http_data_processor_oline() {
  // The line buffer is not part of reset_message, which runs at the start of each message while a
  // line may still be held.
  line[0] = 0;
  reset_message();
  version_code = 20;
}

// Clears only the fields of one response; fatal, stopped, close_after_message and the line
// assembly state carry over from message to message.
void vesk_http_data_processor_oline::reset_message() {
  first_line[0] = 0;
  version_text[0] = 0;
  version_code = 20;
  status_code = 0;
  reason[0] = 0;
  content_length = -1;
  content_type = 0;
  transfer_coding[0] = 0;
  chunked = 0;
  chunk_state = chunk_size_line;
  chunk_bytes_left = 0;
  body_bytes_received = 0;
}

// Setting fatal makes every later call to start_http_GET, take_outgoing_data and
// process_received_data refuse.
int vesk_http_data_processor_oline::fail() {
  fatal = 1;
  return -1;
}

int vesk_http_data_processor_oline::start_http_GET(const char *host, const char *path) {
  // A second request is refused once one is queued, because close_after_message is still set until
  // its response ends.
  if (fatal || close_after_message)
    return 0;
  std::strcpy(method, "GET");
  if (!path || !*path)
    path = "/";
  vesk_fixed_text request("GET ");
  // Bytes outside 0x21 to 0x7e go out as two-digit lowercase hex escapes: a space becomes "%20"
  // and byte 0xE9 becomes "%e9".
  for (const unsigned char *s = (const unsigned char *)path; *s; s++) {
    if (*s < 0x21 || *s > 0x7e)
      request.appendf("%%%02x", *s);
    else
      request.append_char((char)*s);
  }
  request.append(" HTTP/1.1\r\nHost: ");
  // A null host leaves the Host field empty.
  request.append(host ? host : "");
  request.append("\r\nContent-Length: 0\r\nAccept-Encoding: identity\r\nConnection: close\r\n\r\n");
  request_sent = 1;
  // This connection carries one response: once it is complete the exchange is over, whether or
  // not the server closes (many keep the connection open for a long while, some for ever).
  close_after_message = 1;
  outgoing.put_string(request.c_str());
  return 1;
}

int vesk_http_data_processor_oline::take_outgoing_data(char *buffer, int capacity) {
  if (capacity < 1 || !buffer || fatal)
    return -1;
  if (outgoing.is_empty())
    return 0;
  // At most capacity bytes are copied; the rest stay queued for the next call.
  return outgoing.read_block(buffer, capacity);
}

int vesk_http_data_processor_oline::try_extract_http_version_number(const char *word) {
  // A first word without the "HTTP/" prefix is logged and treated like a newer version (20).
  if (strncasecmp(word, "HTTP/", 5) != 0) {
    warn_with_line(
        "Warning in vesk_http_data_processor_oline::try_extract_http_version_number(), got bad http version '", word,
        VESK_LOG_WARN, "'.");
    return 20;
  }
  const char *number = word + 5;
  if (std::strcmp(number, "1.0") == 0)
    return 10;
  if (std::strcmp(number, "1.1") == 0)
    return 11;
  // Any other number is read with strtod: "HTTP/2" gives 2.0 and so 20, while "HTTP/0.9" or an
  // unreadable "HTTP/x" gives 0.
  return std::strtod(number, nullptr) >= 1.0 ? 20 : 0;
}

int vesk_http_data_processor_oline::content_type_code(const char *word) {
  static const struct {
    const char *name;
    int code;
  } types[] = {
      {"text/plain", type_text_plain},
      {"text/html", type_text_html},
      {"application/x-www-form-urlencoded", type_form_urlencoded},
      {"application/xml", type_xml},
      {"application/rss+xml", type_rss_xml},
      {"application/json", type_json},
      {"application/octet-stream", type_octet_stream},
  };
  // Exact, case-insensitive match on the bare type; the caller has already cut off parameters
  // after ';'.
  for (const auto &t : types)
    if (strcasecmp(word, t.name) == 0)
      return t.code;
  // A type not in the table gives type_other, while 0 in content_type means no Content-Type field
  // was seen.
  return type_other;
}

int vesk_http_data_processor_oline::header_line_parse(const char *text) {
  // The first non-empty line of each response starts a new message and is taken as its status
  // line.
  if (!message_in_progress) {
    reset_message();
    message_in_progress = 1;
    line_counter = 1;
    std::snprintf(first_line, sizeof first_line, "%s", text);
    // A first line that is not HTTP is accepted here with status_code left at 0, and
    // header_phase_line then fails at the empty line that ends the fields.
    if (strncasecmp(text, "HTTP/", 5) != 0)
      return 0;
    const char *p = text;
    char word[64];
    next_word(&p, version_text, sizeof version_text);
    version_code = try_extract_http_version_number(version_text);
    int64_t status = 0;
    // For "HTTP/1.1 200 OK" the second word gives status 200 and the rest gives reason "OK"; a
    // missing, non-numeric or zero status returns 1, which is fatal.
    if (!next_word(&p, word, sizeof word) || !parse_count(word, &status) || status <= 0) {
      warn_with_line("Warning in vesk_http_data_processor_oline::header_line_parse(), failed to parse response line '",
                     text, VESK_LOG_WARN, "'.");
      return 1;
    }
    status_code = (int)status;
    while (is_blank(*p))
      p++;
    std::snprintf(reason, sizeof reason, "%s", p);
    return 0;
  }

  const char *p = text;
  char name[64], word[256];
  // The name is split only at blanks, so it includes its colon; "Content-Length :" with a blank
  // before the colon, and any unknown field, are ignored.
  next_word(&p, name, sizeof name);
  if (strcasecmp(name, "Content-Length:") == 0) {
    int64_t length;
    if (!next_word(&p, word, sizeof word) || !parse_count(word, &length)) {
      warn_with_line("Warning in vesk_http_data_processor_oline::header_line_parse(), got bad content length, line: ",
                     text, VESK_LOG_WARN);
      // Result 2 is only logged by the caller; the header field is skipped and parsing goes on.
      return 2;
    }
    // A later Content-Length replaces an earlier one.
    content_length = length;
  } else if (strcasecmp(name, "Content-Type:") == 0) {
    // Capacity 64 limits the type to 63 characters, and ';' ends it: "text/html; charset=utf-8"
    // gives "text/html".
    if (!next_word(&p, word, 64, ";")) {
      warn_with_line("Warning in vesk_http_data_processor_oline::header_line_parse(), got bad content type line: ",
                     text, VESK_LOG_WARN);
      return 2;
    }
    content_type = content_type_code(word);
  } else if (strcasecmp(name, "Connection:") == 0) {
    int words = 0;
    // The value is a list split at commas and semicolons, so "keep-alive, close" still sets
    // close_after_message.
    while (next_word(&p, word, sizeof word, ",;")) {
      words++;
      if (strcasecmp(word, "close") == 0)
        close_after_message = 1;
      else if (strcasecmp(word, "te") != 0 && strcasecmp(word, "keep-alive") != 0)
        warn_with_line("Warning in vesk_http_data_processor_oline::header_line_parse(), got questionable Connection: "
                       "line: ",
                       text, VESK_LOG_NETWORK);
    }
    if (!words) {
      warn_with_line("Warning in vesk_http_data_processor_oline::header_line_parse(), got bad Connection: line: ", text,
                     VESK_LOG_WARN);
      return 2;
    }
  } else if (strcasecmp(name, "Transfer-Encoding:") == 0) {
    while (is_blank(*p))
      p++;
    // Commas and semicolons are turned into blanks so that body_follows can later read the codings
    // as plain words: "gzip, chunked" gives chunked = 1.
    std::snprintf(transfer_coding, sizeof transfer_coding, "%s", p);
    for (char *c = transfer_coding; *c; c++)
      if (*c == ',' || *c == ';')
        *c = ' ';
    const char *q = transfer_coding;
    int words = 0;
    while (next_word(&q, word, sizeof word)) {
      words++;
      if (strcasecmp(word, "chunked") == 0) {
        chunked = 1;
        chunk_state = chunk_size_line;
      }
    }
    if (!words) {
      // Cleared so that a field holding only separators leaves no coding for body_follows to read.
      transfer_coding[0] = 0;
      warn_with_line("Warning in vesk_http_data_processor_oline::header_line_parse(), got bad transfer encoding line: ",
                     text, VESK_LOG_WARN);
      return 2;
    }
  }
  return 0;
}

// CR, LF, CR LF and LF CR each end one line; the terminator is held in pending_terminator across
// calls, and a lone terminator only completes the line when the next byte arrives. For "ab\r\nX"
// the call returns 4 with complete set and leaves "X" unread.
int vesk_http_data_processor_oline::assemble_line(const char *bytes, int count, bool *complete) {
  *complete = false;
  int i = 0;
  while (i < count) {
    char c = bytes[i];
    if (pending_terminator) {
      char p = pending_terminator;
      pending_terminator = 0;
      // A byte that does not pair with the held terminator is left unused, so it starts the next
      // line.
      if ((p == '\r' && c == '\n') || (p == '\n' && c == '\r'))
        i++;
      *complete = true;
      break;
    }
    i++;
    if (c == '\r' || c == '\n') {
      pending_terminator = c;
      continue;
    }
    // Bytes beyond max_line_kept are dropped, but the line still ends at its terminator.
    if (line_length < max_line_kept)
      line[line_length++] = c;
  }
  if (*complete)
    line[line_length] = 0;
  return i;
}

bool vesk_http_data_processor_oline::body_follows() const {
  // These statuses have no body, whatever the fields say.
  if ((status_code >= 100 && status_code <= 199) || status_code == 204 || status_code == 304)
    return false;
  // For a 1.1 or later response, a Transfer-Encoding without "identity" means a body follows even
  // when Content-Length is 0.
  if (version_code > 10 && transfer_coding[0]) {
    const char *q = transfer_coding;
    char word[256];
    bool identity = false;
    while (next_word(&q, word, sizeof word))
      if (strcasecmp(word, "identity") == 0)
        identity = true;
    if (!identity)
      return true;
  }
  // A missing Content-Length (-1) also means a body, which then lasts until the connection ends.
  return content_length != 0;
}

int vesk_http_data_processor_oline::finish_message() {
  // Cleared before the hook runs, so bytes after this message are read as the start of a new one.
  body_phase = 0;
  message_in_progress = 0;
  if (on_message_complete && !on_message_complete(user_data, this, body_bytes_received))
    return -1;
  // An interim 1xx response does not end the exchange, because the final response is still to
  // come; stopped makes process_received_data return 0.
  if (close_after_message && !(status_code >= 100 && status_code <= 199)) {
    close_after_message = 0;
    stopped = 1;
    if (on_connection_close)
      on_connection_close(user_data);
  }
  return 0;
}

int vesk_http_data_processor_oline::header_phase_line() {
  int length = line_length;
  // Reset here, because assemble_line only appends and the next line must start empty.
  line_length = 0;
  // After a last chunk, lines are dropped up to and including the empty line that ends the
  // trailer.
  if (skipping_trailer) {
    if (length == 0)
      skipping_trailer = 0;
    return 0;
  }
  if (length > 0) {
    line_counter++;
    // Only result 1 (a bad status line) fails the engine; bad header fields are skipped.
    return header_line_parse(line) == 1 ? -1 : 0;
  }
  // Empty lines before a message (or between messages) carry nothing.
  if (!message_in_progress)
    return 0;
  line_counter++;
  // Reached when the first line was not HTTP and so left no status.
  if (status_code <= 0)
    return -1;
  bool body = body_follows();
  if (body) {
    body_phase = 1;
    body_bytes_received = 0;
    chunk_state = chunk_size_line;
  }
  if (on_message_received && !on_message_received(user_data, this))
    return -1;
  // With no body the message is complete at its empty line.
  return body ? 0 : finish_message();
}

int vesk_http_data_processor_oline::body_plain(const char *bytes, int count, int *used) {
  int take = count;
  // With Content-Length, only the bytes still owed are taken: length 10 with 7 received and 5
  // offered takes 3, leaving 2 for the caller's loop.
  if (content_length >= 0 && content_length - body_bytes_received < take)
    take = (int)(content_length - body_bytes_received);
  *used = take;
  if (take > 0) {
    if (on_content_data_received && !on_content_data_received(user_data, bytes, take))
      return -1;
    body_bytes_received += take;
  }
  // Without Content-Length the message never finishes here; all bytes go to the hook until the
  // connection ends.
  if (content_length >= 0 && body_bytes_received >= content_length)
    return finish_message();
  return 0;
}

int vesk_http_data_processor_oline::body_chunked(const char *bytes, int count, int *used) {
  // Chunk states cycle from size line to data, then to the empty line after data, then back to
  // size line.
  if (chunk_state == chunk_data) {
    // With 5 bytes left in the chunk and 3 offered, 3 are passed on and 2 remain.
    int take = chunk_bytes_left < count ? (int)chunk_bytes_left : count;
    *used = take;
    if (on_content_data_received && !on_content_data_received(user_data, bytes, take))
      return -1;
    chunk_bytes_left -= take;
    body_bytes_received += take;
    if (chunk_bytes_left == 0)
      chunk_state = chunk_line_after_data;
    return 0;
  }
  bool complete;
  *used = assemble_line(bytes, count, &complete);
  if (!complete)
    return 0;
  int length = line_length;
  line_length = 0;
  if (chunk_state == chunk_line_after_data) {
    // The line after a chunk's data must be empty; anything else fails the engine.
    if (length != 0)
      return -1;
    chunk_state = chunk_size_line;
    return 0;
  }
  // The size is hexadecimal, maybe followed by extensions; one that does not fit an int fails.
  const char *s = line;
  // "1a;name=x" gives 26, stopping at ';'; "7fffffff" fits and "80000000" fails.
  while (is_blank(*s))
    s++;
  int64_t size = 0;
  int digits = 0;
  for (;; s++, digits++) {
    int d;
    if (*s >= '0' && *s <= '9')
      d = *s - '0';
    else if (*s >= 'a' && *s <= 'f')
      d = *s - 'a' + 10;
    else if (*s >= 'A' && *s <= 'F')
      d = *s - 'A' + 10;
    else
      break;
    size = size * 16 + d;
    if (size > INT_MAX)
      return -1;
  }
  // A size line with no hex digit fails the engine.
  if (!digits)
    return -1;
  if (size > 0) {
    chunk_bytes_left = size;
    chunk_state = chunk_data;
    return 0;
  }
  // Size 0 is the last chunk: the message completes, and any trailer lines are skipped by
  // header_phase_line.
  skipping_trailer = 1;
  return finish_message();
}

int vesk_http_data_processor_oline::process_received_data(const char *bytes, int count) {
  if (fatal || !bytes || count < 1)
    return -1;
  int pos = 0;
  while (pos < count) {
    // Once stopped, the remaining bytes are ignored.
    if (stopped)
      return 0;
    if (body_phase) {
      int used = 0;
      // Each handler reports how many bytes it took, so a body that ends mid-buffer leaves the
      // rest for the line handler.
      int r = chunked ? body_chunked(bytes + pos, count - pos, &used) : body_plain(bytes + pos, count - pos, &used);
      pos += used;
      // Any handler failure makes the engine fatal for all later calls.
      if (r < 0)
        return fail();
      continue;
    }
    bool complete;
    pos += assemble_line(bytes + pos, count - pos, &complete);
    if (complete && header_phase_line() < 0)
      return fail();
  }
  return stopped ? 0 : 1;
}
