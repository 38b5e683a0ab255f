// Plain lines of server text for speech: the byte state machine that drops escape sequences and
// control bytes, and the folding of a finished line to the ASCII a speech service is given.
#include "text/plain_lines.h"

#include <cstring>

#include "text/ascii_transliteration.h"

namespace {

bool blank(char c) { return c == ' '; }

// Whether the bytes are UTF-8 throughout (a lead byte followed by as many continuation bytes as it
// announces); a server that sends Latin-1 fails this on its first accented letter.
bool valid_utf8(const unsigned char *p, int n) {
  for (int i = 0; i < n;) {
    unsigned c = p[i];
    int follow = c < 0x80 ? 0 : (c >= 0xC2 && c <= 0xDF) ? 1 : (c >= 0xE0 && c <= 0xEF) ? 2 : (c >= 0xF0 && c <= 0xF4) ? 3 : -1;
    if (follow < 0 || n - i <= follow)
      return false;
    for (int k = 1; k <= follow; k++)
      if ((p[i + k] & 0xC0) != 0x80)
        return false;
    i += 1 + follow;
  }
  return true;
}

} // namespace

int vesk_speakable_text(const char *bytes, int length, char *out, int capacity) {
  if (!out || capacity <= 0)
    return 0;
  const unsigned char *p = reinterpret_cast<const unsigned char *>(bytes ? bytes : "");
  if (!bytes || length < 0)
    length = 0;
  bool utf8 = valid_utf8(p, length);
  int n = 0;
  for (int i = 0; i < length;) {
    int code = p[i];
    int used = 1;
    if (code >= 0x80 && utf8)
      used = utf8_decode(p + i, length - i, &code);
    i += used;
    const char *text = code < 0x80 ? nullptr : ascii_replacement((unsigned)code);
    char single[2] = {(char)code, 0};
    if (code < 0x80)
      text = single;
    if (!text)
      continue; // nothing a voice could say for it
    for (; *text && n < capacity - 1; text++) {
      char c = *text;
      if (c == '\t')
        c = ' ';
      if ((unsigned char)c < 0x20 || c == 0x7F || (blank(c) && (n == 0 || blank(out[n - 1]))))
        continue;
      out[n++] = c;
    }
  }
  while (n > 0 && blank(out[n - 1]))
    n--;
  out[n] = 0;
  return n;
}

void vesk_plain_lines::reset() {
  state = in_text;
  length = 0;
}

void vesk_plain_lines::end_line(const sink &out) {
  char text[line_size + 1];
  int n = vesk_speakable_text(line, length, text, (int)sizeof text);
  length = 0;
  if (n > 0 && out)
    out(text);
}

void vesk_plain_lines::flush(const sink &out) {
  if (length > 0)
    end_line(out);
}

void vesk_plain_lines::take(const char *bytes, int count, const sink &out) {
  if (!bytes)
    return;
  for (int i = 0; i < count; i++) {
    unsigned char c = (unsigned char)bytes[i];
    if (state == after_escape) {
      // ESC [ opens a control sequence; ESC and one other byte are a sequence of their own.
      if (c == '[') {
        state = in_sequence;
        continue;
      }
      state = in_text;
      if (c >= 0x20 && c <= 0x7E)
        continue;
    } else if (state == in_sequence) {
      // Parameter and intermediate bytes, then one final byte. A byte that cannot belong to a
      // sequence ends it and is read as text, so a newline after a cut-off sequence is not lost.
      if (c >= 0x20 && c <= 0x3F)
        continue;
      state = in_text;
      if (c >= 0x40 && c <= 0x7E)
        continue;
    }
    if (c == 27) {
      state = after_escape;
    } else if (c == '\n') {
      end_line(out);
    } else if (c == '\t' || c >= 0x20) {
      if (length < line_size)
        line[length++] = (char)(c == '\t' ? ' ' : c);
    }
    // Carriage returns, bells and the other control bytes say nothing.
  }
}
