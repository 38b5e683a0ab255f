// The per-user configuration directory, directory creation and the writability check.
#include "support/config_directory.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/log.h"

namespace {

const int facility_config = 71;
const int facility_files = 1;
const char test_file_name[] = "xx-rw-test.qqq";

// Set once at start-up, before any other thread runs; read-only afterwards.
vesk_fixed_text config_directory;
bool have_config_directory = false;
// Which candidate holds it: 0 the usual one, above 0 a fallback.
int config_directory_choice = -1;

// A backslash is treated as a separator too, but the path is always rebuilt with '/'.
bool is_separator(char c) { return c == '/' || c == '\\'; }

} // namespace

bool vesk_is_regular_file(const char *path) {
  struct stat info;
  return path && stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

bool vesk_recursive_mkdir(const char *path, mode_t mode, vesk_fixed_text *error_output) {
  if (!path) {
    log_message("Error in vesk_recursive_mkdir(), NULL path.", VESK_LOG_BAD_CALL, facility_files);
    return false;
  }
  vesk_fixed_text built;
  const char *p = path;
  // A leading separator keeps the path absolute. For example, "\\a\\b/" is rebuilt as "/a/b/".
  if (is_separator(*p))
    built.append_char('/');
  // Runs of separators are skipped. For "/a//b/c", "/a/" and "/a/b/" are created, and "c" is left
  // alone because nothing follows it.
  while (*p) {
    while (is_separator(*p))
      p++;
    const char *start = p;
    while (*p && !is_separator(*p))
      p++;
    // A last component without a separator after it names a file, not a directory.
    if (p == start || !*p)
      break;
    built.append(start, (int)(p - start));
    built.append_char('/');
    if (mkdir(built.c_str(), mode) == 0)
      continue;
    int error = errno;
    struct stat info;
    // EEXIST is accepted only for a directory. An existing plain file of that name ends the walk
    // with false.
    if (error == EEXIST && stat(built.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
      continue;
    // The path reported is the component that failed, with its trailing '/'.
    if (error_output)
      error_output->append(built.c_str());
    return false;
  }
  return true;
}

bool vesk_create_and_check_writeable_directory(const char *path, vesk_fixed_text *error_output) {
  if (!path) {
    log_message("Error in vesk_create_and_check_writeable_directory(), NULL path.", VESK_LOG_BAD_CALL,
                facility_files);
    return false;
  }
  vesk_fixed_text test_path;
  // For an empty path nothing is created, and the test file goes in the current directory.
  if (*path) {
    vesk_fixed_text directory(path);
    // The trailing '/' makes vesk_recursive_mkdir create the last component as well.
    directory.append_char('/');
    if (!vesk_recursive_mkdir(directory.c_str(), 0700, error_output))
      return false;
    test_path.append(path);
    test_path.append_char('/');
  }
  test_path.append(test_file_name);
  // No truncation and no symbolic link followed: a test file planted by someone else must not
  // make this check clobber the file it points to.
  int fd = open(test_path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (error_output)
      error_output->append(test_path.c_str());
    return false;
  }
  close(fd);
  // The result of unlink is not checked. Success rests on the open alone.
  unlink(test_path.c_str());
  return true;
}

bool vesk_client_check_config_directory(const char *path) {
  bool ok = vesk_create_and_check_writeable_directory(path, nullptr);
  struct stat info;
  // A null path never reaches the dereference: the check above returns false for it, and && stops
  // there. An empty path checks the owner of ".".
  if (ok && (stat(*path ? path : ".", &info) != 0 || info.st_uid != geteuid()))
    ok = false;
  vesk_fixed_text line("Checking config directory: ");
  line.append(path ? path : "(null)");
  if (!ok)
    line.append(" [FAIL]");
  log_message(line.c_str(), VESK_LOG_TRACE, facility_config);
  return ok;
}

bool vesk_client_set_up_config_directory(const char *name) {
  if (!name)
    return false;
  // A second call only logs here, then goes on and may replace the stored directory.
  if (have_config_directory) {
    log_message("Error in vesk_client_set_up_config_directory(), attempt to change config directory path "
                "after initial configuration.",
                VESK_LOG_BAD_CALL, facility_config);
    vesk_fixed_text line("Old path '");
    line.append(config_directory.c_str());
    line.append("', new base name '");
    line.append(name);
    line.append("'");
    log_message(line.c_str(), VESK_LOG_TRACE, facility_config);
  }
  const char *home = getenv("HOME");
  if (!home) {
    log_message("Error in vesk_client_set_up_config_directory(), unable to fetch home directory - please set "
                "HOME environment variable and restart.",
                VESK_LOG_BAD_CALL, facility_config);
    return false;
  }
  vesk_fixed_text candidates[4];
  candidates[0].append(home);
  candidates[0].append("/.");
  candidates[0].append(name);
  candidates[1].append(".");
  candidates[1].append(name);
  candidates[2].append("/tmp/");
  candidates[2].append(name);
  candidates[3].append(name);
  // The first candidate that passes wins, and its index is kept. For example, when HOME/.name
  // belongs to another user, ".name" in the current directory is used and the choice is 1.
  for (int i = 0; i < 4; i++) {
    const vesk_fixed_text &candidate = candidates[i];
    if (!vesk_client_check_config_directory(candidate.c_str()))
      continue;
    config_directory.set(candidate.c_str());
    have_config_directory = true;
    config_directory_choice = i;
    vesk_fixed_text line("vesk_client_set_up_config_directory() - got final config directory '");
    line.append(config_directory.c_str());
    line.append("'");
    log_message(line.c_str(), VESK_LOG_TRACE, facility_config);
    return true;
  }
  log_message("vesk_client_set_up_config_directory() - Giving up.  Cannot create config directory.",
              VESK_LOG_GIVE_UP, facility_config);
  return false;
}

const char *vesk_client_get_config_directory() {
  return have_config_directory ? config_directory.c_str() : nullptr;
}

bool vesk_client_config_directory_note(const char *name, vesk_fixed_text &note) {
  note.clear();
  const char *home = getenv("HOME");
  // A true return here means there is a reason to give for not starting: either HOME is missing or
  // every candidate failed.
  if (!have_config_directory) {
    if (!home) {
      note.append("Quorveth cannot start: the HOME environment variable is not set, so there is no folder to keep "
                  "its settings in.");
      return true;
    }
    note.appendf("Quorveth cannot start: there is no folder it can keep its settings in.\n\nIt tried %s/.%s, .%s "
                 "in the folder it was started from, /tmp/%s and %s; none of them could be created and written to.",
                 home, name, name, name, name);
    return true;
  }
  // Choice 0 is the usual home folder, so the note stays empty and the return is false.
  if (config_directory_choice <= 0)
    return false;
  // The fallbacks may be relative to the folder the program started from: name it whole.
  char *whole = realpath(config_directory.c_str(), nullptr);
  note.appendf("\nYour settings and logs are kept in '%s' this time: '%s/.%s' cannot be written to.\n",
               whole ? whole : config_directory.c_str(), home ? home : "", name);
  free(whole);
  return true;
}
