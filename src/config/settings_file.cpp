// Replacing a settings file through a temporary file and a rename, and building settings paths.
#include "config/settings_file.h"

#include "support/log.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// mkstemp's work with the caller's permissions, to which the umask applies as to any new file:
// the six X that end the name become letters and digits until the name is new.
int create_exclusive(char *name, int permissions) {
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  size_t n = std::strlen(name);
  if (n < 6)
    return -1;
  char *x = name + n - 6;
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  uint64_t v = (uint64_t)now.tv_nsec ^ ((uint64_t)now.tv_sec << 24) ^ ((uint64_t)getpid() << 40);
  for (int attempt = 0; attempt < 100; attempt++) {
    uint64_t r = v;
    for (int i = 0; i < 6; i++, r /= 62)
      x[i] = letters[r % 62];
    int fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, (mode_t)permissions);
    if (fd >= 0 || errno != EEXIST)
      return fd;
    v = v * 6364136223846793005ULL + 1442695040888963407ULL;
  }
  return -1;
}

bool is_letter_or_digit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// "." + a name ending in suffix + "." + six letters or digits: what open() makes.
bool is_temporary_name(const char *name, const char *suffix) {
  size_t n = std::strlen(name), k = std::strlen(suffix);
  if (name[0] != '.' || n < 1 + 1 + k + 7)
    return false;
  const char *tail = name + n - 7;
  if (tail[0] != '.' || std::strncmp(tail - k, suffix, k))
    return false;
  for (int i = 1; i < 7; i++)
    if (!is_letter_or_digit(tail[i]))
      return false;
  return true;
}

// The folder part of a path, "." when it has none.
void folder_of(const char *path, vesk_fixed_text &folder) {
  const char *slash = std::strrchr(path, '/');
  folder.clear();
  if (!slash)
    folder.append(".");
  else if (slash == path)
    folder.append("/");
  else
    folder.append(path, (int)(slash - path));
}

// Makes the rename itself durable; a failure here leaves a complete file either way.
void sync_folder(const char *path) {
  vesk_fixed_text folder;
  folder_of(path, folder);
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return;
  fsync(fd);
  close(fd);
}

} // namespace

bool vesk_settings_path(vesk_fixed_text &path, const char *directory, const char *middle, const char *name,
                        const char *suffix) {
  path.clear();
  const char *parts[] = {directory, middle, name, suffix};
  for (const char *part : parts) {
    if (!part)
      continue;
    int n = (int)std::strlen(part);
    if (path.append(part) != n) {
      path.clear();
      return false;
    }
  }
  return true;
}

vesk_replacement_file::~vesk_replacement_file() { abandon(); }

bool vesk_replacement_file::open(const char *path, int permissions) {
  abandon();
  final_path.clear();
  temporary_path.clear();
  if (!path || !*path)
    return false;
  int n = (int)std::strlen(path);
  if (final_path.append(path) != n)
    return false;
  // The temporary name starts with "." so that it can never be the name of a settings file.
  vesk_fixed_text folder;
  folder_of(path, folder);
  const char *slash = std::strrchr(path, '/');
  const char *base = slash ? slash + 1 : path;
  temporary_path.append(folder.c_str());
  temporary_path.append("/.");
  temporary_path.append(base);
  temporary_path.append(".XXXXXX");
  if (temporary_path.full()) {
    temporary_path.clear();
    return false;
  }
  // A save holds its temporary file locked until the rename, so a client starting meanwhile
  // leaves it alone. One that found it before the lock was taken removed it: then another is made.
  int fd = -1;
  for (int attempt = 0; attempt < 3; attempt++) {
    fd = create_exclusive(temporary_path.data, permissions);
    if (fd < 0)
      break;
    flock(fd, LOCK_EX);
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_nlink > 0)
      break;
    close(fd);
    fd = -1;
  }
  if (fd < 0) {
    temporary_path.clear();
    return false;
  }
  handle = fdopen(fd, "w");
  if (!handle) {
    close(fd);
    unlink(temporary_path.c_str());
    temporary_path.clear();
    return false;
  }
  return true;
}

bool vesk_replacement_file::commit() {
  if (!handle)
    return false;
  bool ok = std::fflush(handle) == 0 && !std::ferror(handle);
  ok = ok && fsync(fileno(handle)) == 0;
  // The lock lasts while any descriptor of the file is open: a copy keeps it over the rename.
  int lock_holder = dup(fileno(handle));
  ok = std::fclose(handle) == 0 && ok;
  handle = nullptr;
  ok = ok && std::rename(temporary_path.c_str(), final_path.c_str()) == 0;
  if (!ok)
    unlink(temporary_path.c_str());
  if (lock_holder >= 0)
    close(lock_holder);
  temporary_path.clear();
  if (!ok)
    return false;
  sync_folder(final_path.c_str());
  return true;
}

void vesk_replacement_file::abandon() {
  if (handle) {
    std::fclose(handle);
    handle = nullptr;
  }
  if (temporary_path.length) {
    unlink(temporary_path.c_str());
    temporary_path.clear();
  }
}

int vesk_remove_abandoned_replacements(const char *folder, const char *suffix) {
  DIR *dir = folder && suffix ? opendir(folder) : nullptr;
  if (!dir)
    return 0;
  int removed = 0;
  while (dirent *entry = readdir(dir)) {
    if (!is_temporary_name(entry->d_name, suffix))
      continue;
    int fd = openat(dirfd(dir), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
      continue;
    struct stat st;
    // Unlocked means no save holds it any more: its process ended before the rename.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        unlinkat(dirfd(dir), entry->d_name, 0) == 0) {
      removed++;
      if (vesk_debug_level > 1)
        format_message("Removed '%s/%s', left by a save that never finished.\n", folder, entry->d_name);
    }
    close(fd);
  }
  closedir(dir);
  return removed;
}
