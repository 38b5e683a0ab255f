// Manifests of the sound pack updater: the line format shared by the local and the remote
// manifest, the local manifest with its name table, the exclude list, and the checks that a name
// from the server stays inside the destination folder and off the files the client keeps there.
#pragma once

#include "support/hash_table.h"

#include <string>
#include <vector>

struct ruq_manifest_entry {
  std::string name; // relative path with "/" separators
  std::string hash;
  int size = 0;
  ruq_manifest_entry *next = nullptr;
};

// Reads one manifest line into entry. 1 an entry, 0 a comment or empty line, -1 a syntax error
// (logged with the source, "file manifest" or "downloaded data", and the line).
int ruq_parse_manifest_line(const char *line, const char *source, ruq_manifest_entry &entry);

// False for a name that could leave the folder it is joined to, or reach a file under another
// spelling: an empty name or segment, a "." or ".." segment, a leading "/", a backslash, or a
// byte below 32.
bool ruq_is_safe_relative_name(const char *name);

// True when a safe name is one of reserved, or a folder of reserved (given with a trailing "/")
// or lies in one.
bool ruq_is_reserved_name(const std::string &name, const std::vector<std::string> &reserved);

// The line the local manifest holds for an entry, newline included.
std::string ruq_manifest_line(const ruq_manifest_entry &entry);
// True when the local manifest reads the entry back as it is: its line fits the reader, and no
// byte of the hash or name ends the line early.
bool ruq_local_manifest_can_hold(const ruq_manifest_entry &entry);

class ruq_file_manifest {
public:
  ruq_file_manifest();
  ~ruq_file_manifest();
  ruq_file_manifest(const ruq_file_manifest &) = delete;
  ruq_file_manifest &operator=(const ruq_file_manifest &) = delete;

  // Appends the entries of the file in file order. 1 read to the end; 0 when it cannot be
  // opened or a line has a syntax error (the entries before that line stay).
  int load_file(const char *path);
  // Writes a temporary file beside path and renames it into place, so a crash never leaves a
  // half-written manifest. 1 saved, 0 failed (the old file is untouched).
  int save_file(const char *path) const;
  // The temporary file that save_file writes for path.
  static std::string saving_path(const std::string &path) { return path + ".tmp"; }

  ruq_manifest_entry *find(const std::string &name) const;
  // Adds a new entry at the head, or gives an existing one the new hash and size.
  void set(const std::string &name, const std::string &hash, int size);
  void append(ruq_manifest_entry *entry);
  void remove(ruq_manifest_entry *entry);
  void clear();
  int count() const { return entries; }

  ruq_manifest_entry *head = nullptr;
  ruq_manifest_entry *tail = nullptr;

private:
  vesk_void_pointer_hash_table table;
  int entries = 0;
};

class ruq_exclude_list {
public:
  // 1 read; 0 when the file cannot be opened (the list is then empty).
  int load_file(const char *path);
  bool contains(const std::string &name) const;
  int count() const { return (int)names.size(); }

  std::vector<std::string> names;
};
