// The settings files' XML reader: tags and values as printable ASCII with three entities, a stack
// of open tags that keeps the caller in step with the nesting, and the line reader fget_line.
#include "config/xml_reader.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "support/fixed_text.h"
#include "support/log.h"

namespace {

// Facility number passed with every log message of this file.
const int facility = 6;
// Closing tags and skipped blocks are read into buffers of a stack entry's tag size, so any tag
// that fits on the stack also fits here.
const int scratch_size = vesk_xml_stack_entry::tag_size;
// Numeric values keep at most 99 characters; read_block reads a longer value to its end but cuts
// what it stores.
const int number_size = 100;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }

void warn(const char *text) { log_message(text, VESK_LOG_WARN, facility); }

} // namespace

// The stack starts empty; the first pushed element gets depth 1.
vesk_xml_reader::vesk_xml_reader() : stack_top(nullptr) {}

vesk_xml_reader::~vesk_xml_reader() { free_stack(); }

// Deletes the entries from the innermost outwards. On an empty stack it does nothing, so the
// derived destructors and then the base destructor can each call it.
void vesk_xml_reader::free_stack() {
  while (stack_top) {
    vesk_xml_stack_entry *entry = stack_top;
    stack_top = entry->next;
    delete entry;
  }
}

bool vesk_xml_reader::push_stack_entry(const char *tag) {
  // Depth counts from the current top. With max_depth 64, the 65th nested opening tag is refused
  // here.
  int depth = stack_top ? stack_top->depth + 1 : 1;
  if (depth > max_depth) {
    vesk_fixed_text message("Warning in vesk_xml_reader::push_stack_entry() - tags nested deeper than ");
    message.appendf("%d, file corruption - reading no further.", max_depth);
    warn(message.c_str());
    // Once set, read_tag, both read_data overloads and skip_data return at their first check.
    damaged = true;
    return false;
  }
  vesk_xml_stack_entry *entry = new vesk_xml_stack_entry;
  // strncpy writes no terminator when the tag has 999 or more bytes, which is why the next line
  // ends the string explicitly.
  std::strncpy(entry->tag, tag, vesk_xml_stack_entry::tag_size - 1);
  entry->tag[vesk_xml_stack_entry::tag_size - 1] = 0;
  // The stack is a singly linked list whose head is the innermost open element.
  entry->next = stack_top;
  entry->depth = depth;
  stack_top = entry;
  return true;
}

// Reads bytes up to the next '<' or '>', which is consumed but not stored. Returns 1 only when a
// bracket ended the block and every stored byte was printable ASCII. Entities are expanded after
// that check.
int vesk_xml_reader::read_block(char *dest, int capacity, int tag_flag) {
  if (!dest) {
    log_message("Error in vesk_xml_reader::read_block(), NULL dest?", VESK_LOG_BAD_CALL, facility);
    return 0;
  }
  if (capacity <= 0) {
    log_message("Error in vesk_xml_reader::read_block(), dest is too small?", VESK_LOG_BAD_CALL, facility);
    return 0;
  }
  int kept = 0;
  int unprintable = 0;
  int c;
  for (;;) {
    c = read_char();
    // A tag ends at '>' and a value at '<'. Either bracket, or the end of input, stops the loop,
    // and the flag checks below report which one it was.
    if (c < 0 || c == '<' || c == '>')
      break;
    // The excess of a long block is still read so that the next read starts after it.
    if (kept < capacity - 1) {
      // Only stored bytes are checked, so a tab or newline inside a value makes the whole call
      // give 0 even though dest holds the text.
      if (c < 0x20 || c > 0x7e)
        unprintable++;
      dest[kept++] = (char)c;
    }
  }
  // kept never exceeds capacity - 1, so the terminator fits. With a capacity of 1, dest becomes
  // empty.
  dest[kept] = 0;
  if (c < 0) {
    warn("Warning in vesk_xml_reader::read_block(), file corruption - got EOF before trailing bracket.");
    return 0;
  }
  // For example, "<a<b>" read as a tag stops at the second '<' after storing "a".
  if (tag_flag && c == '<')
    warn("Warning in vesk_xml_reader::read_block(), got second open bracket?");
  if (!tag_flag && c == '>')
    warn("Warning in vesk_xml_reader::read_block(), got second closing bracket?");
  if (unprintable)
    return 0;
  // Expansion happens in place. The result is never longer than the input.
  compact_string(dest);
  return 1;
}

// Discards input through the next '<' so that the following read_block starts inside a tag.
// Indentation and newlines between elements are dropped here. Returns false at the end of input.
bool vesk_xml_reader::skip_chunk() {
  for (;;) {
    int c = read_char();
    if (c < 0)
      return false;
    if (c == '<')
      return true;
    if (c == '>')
      warn("Warning in vesk_xml_reader::skip_chunk(), got closing bracket?");
  }
}

// Each of &lt; &gt; &amp; becomes one byte. For example, "a&amp;lt;b" becomes "a&lt;b", because
// the copied '&' has already been passed and is not examined again.
void vesk_xml_reader::compact_string(char *text) {
  if (!text)
    return;
  const char *from = text;
  char *to = text;
  while (*from) {
    if (*from == '&') {
      if (!std::strncmp(from, "&lt;", 4)) {
        *to++ = '<';
        from += 4;
        continue;
      }
      if (!std::strncmp(from, "&gt;", 4)) {
        *to++ = '>';
        from += 4;
        continue;
      }
      if (!std::strncmp(from, "&amp;", 5)) {
        *to++ = '&';
        from += 5;
        continue;
      }
      // The unknown '&' is copied as it stands, and scanning goes on with the next byte.
      warn("Warning in vesk_xml_reader::compact_string(), unknown '&' conversion found?");
    }
    *to++ = *from++;
  }
  *to = 0;
}

void vesk_xml_reader::pop_stack_entry(const char *tag) {
  // A null tag is handled as an empty one, so it is reported below rather than dereferenced.
  if (!tag)
    tag = "";
  vesk_fixed_text message;
  // Only the leading '/' is stripped for the comparison. A tag without it is reported, but it is
  // still compared and popped.
  if (tag[0] == '/') {
    tag++;
  } else {
    message.append("Warning in vesk_xml_reader::pop_stack_entry() - got bad closing tag '");
    message.append(tag);
    message.append("'?");
    warn(message.c_str());
  }
  // A stray closing tag at the outermost level: there is nothing to pop, so it is reported and
  // dropped; read_tag still gives 0 for it, which ends the caller's loop.
  if (!stack_top) {
    message.set("Warning in vesk_xml_reader::pop_stack_entry() - got closing tag '");
    message.append(tag);
    message.append("' with no open tag.");
    warn(message.c_str());
    return;
  }
  // The top is popped even when the names differ, so every call with an open element lowers the
  // depth by one. For example, <a><b></a> pops b with a warning and leaves a open.
  vesk_xml_stack_entry *entry = stack_top;
  stack_top = entry->next;
  if (std::strcmp(tag, entry->tag)) {
    message.set("Warning in vesk_xml_reader::pop_stack_entry() - popped tag '");
    message.append(tag);
    message.append("' did not match expected tag '");
    message.append(entry->tag);
    message.append("'.");
    warn(message.c_str());
  }
  delete entry;
}

// Each call consumes one whole tag. An opening tag is pushed, and a closing tag pops the innermost
// entry.
int vesk_xml_reader::read_tag(char *dest, int capacity) {
  if (damaged || !skip_chunk())
    return 0;
  // An unreadable tag (end of input or unprintable bytes) gives 0 and leaves the stack as it was.
  if (!read_block(dest, capacity, 1))
    return 0;
  if (dest[0] == '/') {
    pop_stack_entry(dest);
    return 0;
  }
  return push_stack_entry(dest) ? 1 : 0;
}

// Meant to follow a read_tag that returned 1. The input then sits just past that tag's '>', so the
// block up to '<' is the value and the block up to '>' is the closing tag.
int vesk_xml_reader::read_data(char *dest, int capacity) {
  if (damaged)
    return 0;
  if (!read_block(dest, capacity, 0))
    return 0;
  char closing[scratch_size];
  read_block(closing, scratch_size, 1);
  // pop_stack_entry warns when the block is not '/' followed by the open element's name, but it
  // pops in any case.
  pop_stack_entry(closing);
  return 1;
}

int vesk_xml_reader::read_data(int *value) {
  if (damaged)
    return 0;
  char text[number_size];
  if (!read_block(text, number_size, 0))
    return 0;
  int result = 0;
  // Accepts "-5", "+7" and "42". Rejects "-x", "x" and " 5", because values are not trimmed.
  // strtol stops at the first non-digit, so "12abc" gives 12.
  if ((text[0] == '-' && is_digit(text[1])) || text[0] == '+' || is_digit(text[0])) {
    long number = std::strtol(text, nullptr, 10);
    // Out-of-range numbers saturate rather than wrap, so range checks of callers still see them.
    if (number > INT_MAX)
      number = INT_MAX;
    if (number < INT_MIN)
      number = INT_MIN;
    if (value)
      *value = (int)number;
    result = 1;
  } else {
    vesk_fixed_text message("Warning in vesk_xml_reader::read_data(int) - got non-number'");
    message.append(text);
    message.append("'.");
    warn(message.c_str());
  }
  // Unlike the text overload, a non-number still has its closing tag read and popped, so the stack
  // stays in step.
  char closing[scratch_size];
  read_block(closing, scratch_size, 1);
  pop_stack_entry(closing);
  return result;
}

// Reads and discards everything inside the top element, nested elements included, keeping the
// stack balanced as it goes.
void vesk_xml_reader::skip_data() {
  if (damaged)
    return;
  if (!stack_top) {
    log_message("Error in vesk_xml_reader::skip_data() - you must read at least the opening tag before skipping data.",
                VESK_LOG_BAD_CALL, facility);
    return;
  }
  // Only this entry's own closing tag ends the skip; nested elements push and pop above it.
  const vesk_xml_stack_entry *element = stack_top;
  char block[scratch_size];
  for (;;) {
    if (!skip_chunk()) {
      warn("Warning in vesk_xml_reader::skip_data() - unable to read chunk?");
      return;
    }
    if (!read_block(block, scratch_size, 1)) {
      warn("Warning in vesk_xml_reader::skip_data() - unable to read block?");
      return;
    }
    // Blocks starting with '!', such as comments, are passed over without touching the stack.
    if (block[0] == '!')
      continue;
    if (block[0] == '/') {
      // Must be decided before popping, because pop_stack_entry moves stack_top.
      bool last = stack_top == element;
      pop_stack_entry(block);
      if (last)
        return;
      continue;
    }
    // A refused push has already set damaged, so the skip stops here.
    if (!push_stack_entry(block))
      return;
  }
}

// The first word must be "<?xml" in any letter case, followed by a blank, a newline or the end of
// the string. After it comes a run of version and encoding attributes of the form name="value",
// ending at the end of the string or at "?>".
int vesk_xml_reader::check_xml_header_string(const char *line) {
  const int category = 128; // declaration warnings
  const char *neither =
      "Warning in vesk_xml_reader::check_xml_header_string(), didn't get either version or encoding.";
  if (!line)
    line = "";
  const char *p = line;
  const char *opening = "<?xml";
  int k = 0;
  // k is the length of the first word, so "<?xmlversion" gives a k above 5 and fails.
  while (p[k] && p[k] != ' ' && p[k] != '\t' && p[k] != '\n')
    k++;
  bool opening_ok = k == 5;
  // Upper-case letters are folded, so "<?XML" passes.
  for (int i = 0; opening_ok && i < 5; i++) {
    char c = p[i];
    if (c >= 'A' && c <= 'Z')
      c = (char)(c - 'A' + 'a');
    if (c != opening[i])
      opening_ok = false;
  }
  if (!opening_ok) {
    log_message("Warning in vesk_xml_reader::check_xml_header_string(), missing opening '<?xml' tag.", category,
                facility);
    return 0;
  }
  p += k;
  while (*p == ' ' || *p == '\t' || *p == '\n')
    p++;
  if (!*p) {
    log_message(neither, category, facility);
    return 0;
  }

  struct attribute {
    const char *name;
    const char *no_value;
    const char *no_opening_quote;
    const char *no_closing_quote;
  };
  static const attribute attributes[2] = {
      {"version", "Warning in vesk_xml_reader::check_xml_header_string(), 'version' tag found, but no version.",
       "Warning in vesk_xml_reader::check_xml_header_string(), 'version' tag found, but no opening version quote.",
       "Warning in vesk_xml_reader::check_xml_header_string(), 'version' tag found, but no closing version quote."},
      {"encoding", "Warning in vesk_xml_reader::check_xml_header_string(), 'encoding' tag found, but no encoding.",
       "Warning in vesk_xml_reader::check_xml_header_string(), 'encoding' tag found, but no opening encoding quote.",
       "Warning in vesk_xml_reader::check_xml_header_string(), 'encoding' tag found, but no closing encoding quote."},
  };
  // seen is indexed like attributes: 0 for version, 1 for encoding.
  bool seen[2] = {false, false};
  for (;;) {
    int which = -1;
    for (int i = 0; i < 2; i++) {
      size_t n = std::strlen(attributes[i].name);
      // Names match as prefixes. For example, "versions=" matches version and then fails the '='
      // check with the no-value warning.
      if (!std::strncmp(p, attributes[i].name, n)) {
        which = i;
        p += n;
        break;
      }
    }
    if (which < 0) {
      log_message("Warning in vesk_xml_reader::check_xml_header_string(), unknown tag found.", category, facility);
      return 0;
    }
    const attribute &a = attributes[which];
    while (is_blank(*p))
      p++;
    if (*p != '=') {
      log_message(a.no_value, category, facility);
      return 0;
    }
    p++;
    while (is_blank(*p))
      p++;
    if (*p != '"') {
      log_message(a.no_opening_quote, category, facility);
      return 0;
    }
    // The text between the quotes is not examined; an empty value is accepted.
    const char *closing = std::strchr(p + 1, '"');
    if (!closing) {
      log_message(a.no_closing_quote, category, facility);
      return 0;
    }
    p = closing + 1;
    while (is_blank(*p))
      p++;
    // A repeated attribute just sets its flag again.
    seen[which] = true;
    // Any other text after a value goes back to name matching. For example, standalone="no" gives
    // the unknown-tag warning.
    if (!*p || !std::strncmp(p, "?>", 2))
      break;
  }
  if (seen[0] && seen[1])
    return 1;
  if (!seen[0] && !seen[1])
    log_message(neither, category, facility);
  else if (seen[0])
    log_message("Warning in vesk_xml_reader::check_xml_header_string(), didn't get encoding.", category, facility);
  else
    log_message("Warning in vesk_xml_reader::check_xml_header_string(), didn't get version.", category, facility);
  return 0;
}

// A null handle is still stored; read_char then returns -1, so every read acts as if at the end of
// input.
vesk_xml_file_reader::vesk_xml_file_reader(FILE *file) : file_handle(file) {
  if (!file)
    log_message("Error in vesk_xml_file_reader::vesk_xml_file_reader(), NULL file handle.", VESK_LOG_ALLOC, facility);
}

int vesk_xml_file_reader::read_char() {
  if (!file_handle)
    return -1;
  // fgetc returns the byte as 0 to 255 or EOF, and EOF is mapped to the base class's -1.
  int c = std::fgetc(file_handle);
  return c == EOF ? -1 : c;
}

vesk_xml_file_reader::~vesk_xml_file_reader() {
  // The handle is dropped without closing it.
  file_handle = nullptr;
  free_stack();
}

// Copies exactly length bytes, embedded NULs included. Null data gives an empty buffer whatever
// the length.
vesk_xml_string_reader::vesk_xml_string_reader(const char *data, size_t length)
    : buffer(data ? std::string(data, length) : std::string()), position(0) {}

vesk_xml_string_reader::vesk_xml_string_reader(const std::string &data) : buffer(data), position(0) {}

int vesk_xml_string_reader::read_char() {
  if (position >= buffer.size())
    return -1;
  // The cast maps bytes above 0x7f to 128 to 255 rather than to negatives, which read_block would
  // take for the end of input.
  return (unsigned char)buffer[position++];
}

vesk_xml_string_reader::~vesk_xml_string_reader() { free_stack(); }

int fget_line(FILE *file, char *dest, int capacity) {
  if (!file || !dest || capacity <= 0)
    return 0;
  // Reading the first byte separately makes an immediate end of file give 0, while an empty line
  // gives 1.
  int c = std::fgetc(file);
  if (c == EOF) {
    dest[0] = 0;
    return 0;
  }
  int stored = 0;
  // Bytes past capacity - 1 are read and dropped, so the next call starts after the line end. Only
  // one end byte is consumed, so "\r\n" makes the next call return an empty line (1).
  while (c != EOF && c != '\n' && c != '\r' && c != 0) {
    if (stored < capacity - 1)
      dest[stored++] = (char)c;
    c = std::fgetc(file);
  }
  dest[stored] = 0;
  if (stored == capacity - 1) {
    log_message("Warning in fget_line(), string overflow.  String was:", VESK_LOG_FAILURE, facility);
    log_message(dest, VESK_LOG_FAILURE, facility);
  }
  // For example, "abc\n" stores "abc" and returns 4.
  return stored + 1;
}
