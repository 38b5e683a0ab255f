// The manifest line format, the local manifest file (read, checked, saved through a temporary
// file) and the exclude list.
#include "update/file_manifest.h"

#include "config/xml_reader.h"
#include "support/fixed_text.h"
#include "support/log.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

const int facility = 83;
// Size of the line buffer used to read both the local manifest and the exclude list;
// ruq_local_manifest_can_hold measures against the same value.
const int local_line_capacity = 1024;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Xors each byte into the hash and then multiplies, wrapping at 32 bits; bytes are read as
// unsigned, so a byte above 127 is not sign-extended.
uint32_t name_hash(const std::string &s) {
  uint32_t h = 2166136261u;
  for (unsigned char c : s)
    h = (h ^ c) * 16777619u;
  return h;
}
// Entries are hashed by name and looked up by a bare std::string key; both sides use name_hash, so
// a find for a name lands on the entry that holds it.
uint32_t entry_hash(const void *element) { return name_hash(static_cast<const ruq_manifest_entry *>(element)->name); }
uint32_t key_hash(const void *key) { return name_hash(*static_cast<const std::string *>(key)); }
bool entry_match(const void *element, const void *key) {
  return static_cast<const ruq_manifest_entry *>(element)->name == *static_cast<const std::string *>(key);
}

// Logs two lines: the error with its source, then the offending line itself.
void syntax_error(const char *source, const char *what, const char *line) {
  vesk_fixed_text message("Syntax error in ");
  message.append(source);
  message.append(what);
  log_message(message.c_str(), VESK_LOG_GIVE_UP, facility);
  log_message(line, VESK_LOG_GIVE_UP, facility);
}

// Lowercase hexadecimal only: "ABCDEF" is refused.
bool is_hash_char(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

} // namespace

// A line holds hash, size and name, separated by blanks. "  0123456789abcdef 1234 sounds/a b.wav"
// gives hash "0123456789abcdef", size 1234 and name "sounds/a b.wav": the name is the rest of the
// line, inner and trailing blanks included.
int ruq_parse_manifest_line(const char *line, const char *source, ruq_manifest_entry &entry) {
  const char *p = line;
  while (is_blank(*p))
    p++;
  if (!*p || *p == '#')
    return 0;
  const char *hash = p;
  while (*p && !is_blank(*p))
    p++;
  int hash_length = (int)(p - hash);
  // Only the first ten characters of the hash must be hex; any non-blank characters after them are
  // kept as part of it.
  bool hash_ok = hash_length >= 10;
  for (int i = 0; hash_ok && i < 10; i++)
    hash_ok = is_hash_char(hash[i]);
  if (!hash_ok) {
    syntax_error(source, " - bad or missing hash field for line:", line);
    return -1;
  }
  while (is_blank(*p))
    p++;
  const char *size = p;
  while (*p && !is_blank(*p))
    p++;
  std::string size_word(size, (size_t)(p - size));
  char *end = nullptr;
  errno = 0;
  // The word must be fully consumed, free of range errors and fit an int, and its first character
  // must be a sign or a digit (strtol would skip a leading '\r' or '\v'). "12x" is refused; "-5"
  // is accepted.
  long value = size_word.empty() ? 0 : std::strtol(size_word.c_str(), &end, 10);
  if (size_word.empty() || *end || errno || value > INT_MAX || value < INT_MIN ||
      !(size_word[0] == '+' || size_word[0] == '-' || (size_word[0] >= '0' && size_word[0] <= '9'))) {
    syntax_error(source, " - bad or missing file size for line:", line);
    return -1;
  }
  while (is_blank(*p))
    p++;
  if (!*p) {
    syntax_error(source, " - missing file name for line:", line);
    return -1;
  }
  entry.hash.assign(hash, (size_t)hash_length);
  entry.size = (int)value;
  entry.name = p;
  return 1;
}

// Splits the name at each '/'. "a/b" passes; "a//b", "a/../b" and "a/b/" fail, the last one
// because its final segment is empty.
bool ruq_is_safe_relative_name(const char *name) {
  if (!name || !*name || name[0] == '/')
    return false;
  const char *segment = name;
  for (const char *p = name;; p++) {
    unsigned char c = (unsigned char)*p;
    if (c == '/' || c == 0) {
      size_t length = (size_t)(p - segment);
      bool dots = (length == 1 && segment[0] == '.') || (length == 2 && segment[0] == '.' && segment[1] == '.');
      if (length == 0 || dots)
        return false;
      if (c == 0)
        return true;
      segment = p + 1;
    } else if (c < 32 || c == '\\') {
      return false;
    }
  }
}

// With reserved "tmp/": "tmp" and "tmp/x" match, "tmpx" does not, since the prefix compared
// includes the slash.
bool ruq_is_reserved_name(const std::string &name, const std::vector<std::string> &reserved) {
  for (const std::string &r : reserved) {
    if (name == r)
      return true;
    if (r.empty() || r.back() != '/')
      continue;
    // The folder itself (a file there would block it) or anything below it.
    std::string folder = r.substr(0, r.size() - 1);
    if (name == folder || name.compare(0, r.size(), r) == 0)
      return true;
  }
  return false;
}

// The size is right-aligned in ten columns between single spaces: a size of 42 gives the hash,
// eight spaces, "42 ", the name and a newline. A wider number simply widens the line.
std::string ruq_manifest_line(const ruq_manifest_entry &entry) {
  char size[32];
  std::snprintf(size, sizeof size, " %10d ", entry.size);
  return entry.hash + size + entry.name + "\n";
}

bool ruq_local_manifest_can_hold(const ruq_manifest_entry &entry) {
  std::string line = ruq_manifest_line(entry);
  // The newline is dropped before measuring, since the reader does not count it as part of the
  // line.
  line.pop_back();
  // The reader ends a line at a carriage return, a newline or a zero byte, and reports a line that
  // fills its buffer as cut.
  return (int)line.size() < local_line_capacity - 1 &&
         line.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

// Uses the same three callbacks that clear() builds the table with again.
ruq_file_manifest::ruq_file_manifest() : table(entry_hash, key_hash, entry_match) {}

ruq_file_manifest::~ruq_file_manifest() { clear(); }

// The table holds only pointers to the entries, so it is emptied and rebuilt before the entries
// are deleted; the manifest can be filled again afterwards.
void ruq_file_manifest::clear() {
  table.clear();
  table.create(entry_hash, key_hash, entry_match);
  while (head) {
    ruq_manifest_entry *next = head->next;
    delete head;
    head = next;
  }
  tail = nullptr;
  entries = 0;
}

ruq_manifest_entry *ruq_file_manifest::find(const std::string &name) const {
  return static_cast<ruq_manifest_entry *>(table.find(&name));
}

// Appends at the tail, so the list keeps the order the entries were read in.
void ruq_file_manifest::append(ruq_manifest_entry *entry) {
  entry->next = nullptr;
  if (tail)
    tail->next = entry;
  else
    head = entry;
  tail = entry;
  table.add(entry);
  entries++;
}

// An existing name keeps its place in the list; a new one goes to the head, so save_file writes it
// first.
void ruq_file_manifest::set(const std::string &name, const std::string &hash, int size) {
  if (ruq_manifest_entry *e = find(name)) {
    e->hash = hash;
    e->size = size;
    return;
  }
  ruq_manifest_entry *e = new ruq_manifest_entry;
  e->name = name;
  e->hash = hash;
  e->size = size;
  e->next = head;
  head = e;
  if (!tail)
    tail = e;
  table.add(e);
  entries++;
}

// Searches the list linearly; an entry that is not in this manifest is left alone and not deleted.
void ruq_file_manifest::remove(ruq_manifest_entry *entry) {
  ruq_manifest_entry *previous = nullptr;
  for (ruq_manifest_entry *e = head; e; previous = e, e = e->next) {
    if (e != entry)
      continue;
    (previous ? previous->next : head) = e->next;
    if (tail == e)
      tail = previous;
    table.remove(e);
    entries--;
    delete e;
    return;
  }
}

// Adds to whatever the manifest already holds; call clear() first for a fresh read. Comment and
// empty lines (result 0) are skipped.
int ruq_file_manifest::load_file(const char *path) {
  FILE *file = path ? std::fopen(path, "rb") : nullptr;
  if (!file)
    return 0;
  char line[local_line_capacity];
  int result = 1;
  while (fget_line(file, line, local_line_capacity) > 0) {
    ruq_manifest_entry entry;
    int r = ruq_parse_manifest_line(line, "file manifest", entry);
    if (r < 0) {
      result = 0;
      break;
    }
    // A name listed twice keeps its first entry; the table holds one entry per name.
    if (r > 0 && !find(entry.name))
      append(new ruq_manifest_entry(entry));
  }
  std::fclose(file);
  return result;
}

// A null path leaves the file unopened, so the call logs the error and returns 0 without writing
// anything.
int ruq_file_manifest::save_file(const char *path) const {
  std::string temporary = saving_path(path ? path : "");
  FILE *file = path ? std::fopen(temporary.c_str(), "wb") : nullptr;
  if (!file) {
    vesk_fixed_text message("Error in ruq_file_manifest::save_file() - unable to save file '");
    message.append(path ? path : "(null)");
    message.append("'.");
    log_message(message.c_str(), VESK_LOG_GIVE_UP, facility);
    return 0;
  }
  bool ok = std::fputs("# This is an automatically generated file - do not modify\n"
                       "# It contains a list of the files currently managed by the\n"
                       "# updater.  Changing or deleting it may cause your next\n"
                       "# update to download far more things than it needs.\n"
                       "\n",
                       file) >= 0;
  // A hash shorter than 20 characters is only warned about and is still written; the loop stops at
  // the first failed write.
  for (const ruq_manifest_entry *e = head; e && ok; e = e->next) {
    if (e->hash.size() < 20) {
      vesk_fixed_text message("Error in ruq_file_manifest::save_file(), file '");
      message.append(e->name.c_str());
      message.appendf("' had short hash len of %d.\n", (int)e->hash.size());
      log_message(message.c_str(), VESK_LOG_WARN_32, facility);
    }
    std::string line = ruq_manifest_line(*e);
    ok = std::fwrite(line.data(), 1, line.size(), file) == line.size();
  }
  // Flush, fsync and close run even after an earlier failure, so the file is always closed; the
  // fsync puts the data on disk before the rename replaces the old manifest.
  ok = std::fflush(file) == 0 && ok;
  ok = fsync(fileno(file)) == 0 && ok;
  ok = std::fclose(file) == 0 && ok;
  if (ok && std::rename(temporary.c_str(), path) == 0)
    return 1;
  // On any failure the temporary file is removed and the old manifest stays as it was.
  std::remove(temporary.c_str());
  vesk_fixed_text message("Error in ruq_file_manifest::save_file() - unable to save file '");
  message.append(path);
  message.append("'.");
  log_message(message.c_str(), VESK_LOG_GIVE_UP, facility);
  return 0;
}

// Clears the list first. Each line is kept from its first non-blank character on, trailing blanks
// included, so contains() matches only the exact text.
int ruq_exclude_list::load_file(const char *path) {
  names.clear();
  FILE *file = path ? std::fopen(path, "rb") : nullptr;
  if (!file)
    return 0;
  char line[local_line_capacity];
  while (fget_line(file, line, local_line_capacity) > 0) {
    const char *p = line;
    while (is_blank(*p))
      p++;
    if (*p && *p != '#')
      names.emplace_back(p);
  }
  std::fclose(file);
  return 1;
}

// Linear search for an exact, case-sensitive match.
bool ruq_exclude_list::contains(const std::string &name) const {
  for (const auto &n : names)
    if (n == name)
      return true;
  return false;
}
