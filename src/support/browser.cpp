// Starting the browser program in a child process and reading the way it ended.
#include "support/browser.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/log.h"

namespace {

const int facility_files = 1;

void log_errno(int error) {
  char line[80];
  std::snprintf(line, sizeof line, "vesk_http_fork() failed with errno %d.", error);
  log_message(line, VESK_LOG_FAILURE, facility_files);
}

// Link text comes from the server; a leading "-" would make it an option of the browser.
bool refused(const char *url) {
  if (!url) {
    log_message("Error in vesk_launch_browser(), NULL url.", VESK_LOG_BAD_CALL, facility_files);
    return true;
  }
  if (url[0] == '-') {
    log_message("Error in vesk_launch_browser(), refusing a URL that begins with '-'.", VESK_LOG_BAD_CALL,
                facility_files);
    return true;
  }
  return false;
}

// Tried in order: the browser this program trusts first, then the desktop's own ways to open a
// link (Debian's browser package, for one, installs no "firefox" command).
const char *const programs[] = {"firefox", "xdg-open", "x-www-browser"};
const int program_count = sizeof programs / sizeof programs[0];

// The child's pid once one of the programs runs; -1 with errno set when the fork failed, -1 with
// errno ENOENT when none of them could be started (the child is collected then).
pid_t start_child(const char *url) {
  long max_fd = sysconf(_SC_OPEN_MAX);
  if (max_fd < 0 || max_fd > 65536)
    max_fd = 65536;
  // The child writes one byte for each program it could not start; the pipe closes on the exec
  // that works, so the bytes read before its end say which one runs.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0)
    return -1;
  pid_t pid = fork();
  if (pid == 0) {
    // Only async-signal-safe calls from here on: other threads may hold locks.
    // The browser must not keep the game socket or a lock file open, nor inherit what this
    // program ignores or blocks.
    if (report[1] != 3 && dup2(report[1], 3) != 3)
      _exit(127);
    fcntl(3, F_SETFD, FD_CLOEXEC);
    if (close_range(4, ~0U, 0) != 0) {
      for (int fd = 4; fd < max_fd; fd++)
        close(fd);
    }
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPIPE, &action, nullptr);
    sigaction(SIGCHLD, &action, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (const char *program : programs) {
      char *argv[] = {const_cast<char *>(program), const_cast<char *>(url), nullptr};
      execvp(program, argv);
      char failed = 1;
      (void)!write(3, &failed, 1);
    }
    _exit(127);
  }
  int fork_error = errno;
  close(report[1]);
  if (pid < 0) {
    close(report[0]);
    errno = fork_error;
    return -1;
  }
  int failures = 0;
  char bytes[8];
  for (;;) {
    ssize_t n = read(report[0], bytes, sizeof bytes);
    if (n > 0)
      failures += (int)n;
    else if (n == 0 || errno != EINTR)
      break;
  }
  close(report[0]);
  if (failures < program_count) {
    if (vesk_debug_level > 1)
      format_message("vesk_launch_browser() - started '%s'.\n", programs[failures]);
    return pid;
  }
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  log_message("Error in vesk_launch_browser(), none of firefox, xdg-open and x-www-browser could be started.",
              VESK_LOG_FAILURE, facility_files);
  errno = ENOENT;
  return -1;
}

// Only web addresses reach the browser: a link without a scheme would be opened as a local file
// or a path, so it becomes an http address.
void web_address(const char *link, vesk_fixed_text &url) {
  url.clear();
  for (const char *scheme : {"http://", "https://", "ftp://"})
    if (strncasecmp(link, scheme, std::strlen(scheme)) == 0) {
      url.append(link);
      return;
    }
  url.append("http://");
  url.append(link);
}

vesk_browser_outcome outcome_of(int status) {
  return WIFSIGNALED(status) ? VESK_BROWSER_FAILED : VESK_BROWSER_LAUNCHED;
}

} // namespace

bool vesk_launch_browser(const char *link) {
  if (refused(link))
    return false;
  vesk_fixed_text url;
  web_address(link, url);
  pid_t pid = start_child(url.c_str());
  if (pid < 0) {
    if (errno != ENOENT)
      log_errno(errno);
    return false;
  }
  for (;;) {
    int status = 0;
    pid_t done = waitpid(pid, &status, 0);
    if (done == pid)
      return outcome_of(status) == VESK_BROWSER_LAUNCHED;
    if (done < 0 && errno == EINTR)
      continue;
    // Already collected elsewhere (for instance with SIGCHLD ignored): it did start.
    if (done < 0 && errno == ECHILD)
      return true;
    log_errno(errno);
    return false;
  }
}

bool vesk_browser_launch_async(const char *link, vesk_browser_launch *launch) {
  if (!launch)
    return false;
  launch->pid = -1;
  launch->outcome = VESK_BROWSER_FAILED;
  launch->url.set(link);
  if (refused(link))
    return false;
  web_address(link, launch->url);
  pid_t pid = start_child(launch->url.c_str());
  if (pid < 0) {
    if (errno != ENOENT)
      log_errno(errno);
    return false;
  }
  launch->pid = pid;
  launch->outcome = VESK_BROWSER_RUNNING;
  return true;
}

vesk_browser_outcome vesk_browser_poll(vesk_browser_launch *launch) {
  if (!launch)
    return VESK_BROWSER_FAILED;
  if (launch->outcome != VESK_BROWSER_RUNNING)
    return launch->outcome;
  int status = 0;
  pid_t done = waitpid(launch->pid, &status, WNOHANG);
  if (done == 0 || (done < 0 && errno == EINTR))
    return VESK_BROWSER_RUNNING;
  if (done == launch->pid)
    launch->outcome = outcome_of(status);
  else if (done < 0 && errno == ECHILD)
    launch->outcome = VESK_BROWSER_LAUNCHED;
  else {
    log_errno(errno);
    launch->outcome = VESK_BROWSER_FAILED;
  }
  launch->pid = -1;
  return launch->outcome;
}
