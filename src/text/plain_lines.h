// Server text cut into plain lines for speech: colour and other control sequences taken out,
// control bytes dropped, accented and typographic characters folded to ASCII.
#pragma once

#include <functional>

class vesk_plain_lines {
public:
  // Bytes of one line kept; the rest of a longer line is dropped (it is still one line).
  static constexpr int line_size = 2000;
  using sink = std::function<void(const char *line)>;

  // A run of server bytes (tagged items already taken out). Each line completed by a newline goes
  // to `out` as ASCII, without leading and trailing blanks; blank lines go nowhere. A sequence or
  // a UTF-8 character cut between runs is completed by the next run.
  void take(const char *bytes, int length, const sink &out);
  // The line so far ends here (a prompt waits without a newline).
  void flush(const sink &out);
  bool has_partial() const { return length > 0; }
  void reset();

private:
  void end_line(const sink &out);

  enum { in_text, after_escape, in_sequence };
  int state = in_text;
  char line[line_size + 1];
  int length = 0;
};

// The ASCII a speech service is given for one line of server bytes (no newlines, no escape
// sequences left): UTF-8 when the bytes are valid UTF-8, Latin-1 otherwise; characters without
// an ASCII form are left out, blanks are trimmed. Writes at most capacity - 1 bytes and a zero;
// returns the length.
int vesk_speakable_text(const char *bytes, int length, char *out, int capacity);
