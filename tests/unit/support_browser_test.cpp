// Tests of the browser launch against a recording "firefox" script put first on PATH: the URL
// arrives as one untouched argument, and the way the program ends decides the outcome.
#include "support/browser.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/log.h"

#include "test_files.h"

namespace {

// lstat does not follow links, so a symbolic link, even a dangling one, counts as existing; the
// tests use this both for cleanup and to see whether a script created its marker files.
bool exists(const std::string &path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// FTW_DEPTH visits a directory's contents before the directory itself, so remove() can delete each
// directory once it is empty; FTW_PHYS keeps the walk from following links out of the tree, and 16
// caps how many descriptors nftw holds open.
int remove_entry(const char *path, const struct stat *, int, struct FTW *) { return remove(path); }
void remove_tree(const std::string &path) {
  if (exists(path))
    nftw(path.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

// Points the debug log at a fresh file at level 3 for the whole run, so any test can read what the
// launch code logged; TearDown closes the log before deleting its directory.
class LogToFile : public ::testing::Environment {
public:
  void SetUp() override {
    char dir[] = "/tmp/qvbrlog-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    directory = dir;
    path = directory + "/log.txt";
    vesk_debug_level = 3;
    vesk_client_set_debug_logfile_name(path.c_str());
    ASSERT_TRUE(vesk_client_debug_logfile_is_open());
  }
  void TearDown() override {
    vesk_client_debug_logfile_close();
    remove_tree(directory);
  }
  std::string directory, path;
};

// Registered at namespace scope, so gtest owns the environment and runs its SetUp before the first
// test; the pointer is kept so the helpers below can find the log path.
LogToFile *log_file = static_cast<LogToFile *>(::testing::AddGlobalTestEnvironment(new LogToFile));
size_t log_size() { return read_file(log_file->path).size(); }
// Taking log_size() before a call and log_since() with that offset afterwards gives only the lines
// that call wrote.
std::string log_since(size_t offset) { return read_file(log_file->path).substr(offset); }

// A descriptor left open without close-on-exec, as a socket of another library might be.
const int leaked_fd = 47;

// Each test gets its own temporary directory whose bin is searched first on PATH, so the recording
// script there shadows any installed browser; "empty" serves as a PATH on which nothing is found.
class Browser : public ::testing::Test {
protected:
  void SetUp() override {
    char dir[] = "/tmp/qvbrowser-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    tmp = dir;
    ASSERT_EQ(mkdir((tmp + "/bin").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((tmp + "/empty").c_str(), 0755), 0);
    const char *path = getenv("PATH");
    // With PATH unset, a default keeps the system tools the script needs reachable after bin is
    // put in front.
    old_path = path ? path : "/usr/bin:/bin";
    setenv("PATH", (tmp + "/bin:" + old_path).c_str(), 1);
    // Every test starts with a script that only records, so a launch always finds something
    // runnable.
    Script("");
  }
  void TearDown() override {
    // PATH is restored first so no later test searches a directory that no longer exists.
    setenv("PATH", old_path.c_str(), 1);
    remove_tree(tmp);
  }
  // The fake browser records its argument count and first argument, then runs tail.
  void Script(const std::string &tail) {
    const std::string file = tmp + "/bin/firefox";
    // The script writes $# and $1 to files in tmp, and creates "leaked" when descriptor 47 is
    // still open in its own process.
    write_file(file, "#!/bin/sh\n"
                     "printf '%s' \"$#\" > '" + tmp + "/argc'\n"
                     "printf '%s' \"$1\" > '" + tmp + "/arg1'\n"
                     "[ -e /proc/$$/fd/" + std::to_string(leaked_fd) + " ] && : > '" + tmp + "/leaked'\n" +
                         tail + "\n");
    chmod(file.c_str(), 0755);
    // Removing argc forgets the previous run, so Ran() reports only a launch made after this
    // Script call.
    unlink((tmp + "/argc").c_str());
  }
  bool Ran() { return exists(tmp + "/argc"); }
  std::string tmp, old_path;
};

TEST_F(Browser, UrlArrivesAsOneUntouchedArgument) {
  const std::string marker = tmp + "/marker";
  // Command substitution, backquotes, a semicolon, quotes, $HOME, &, | and > all sit in one URL;
  // if it passed through a shell, touch would create marker or the redirection would create
  // marker2.
  const std::string url = "http://h/?a=$(touch " + marker + ")&b=`touch " + marker + "`;touch " + marker +
                          " 'single' \"double\" (paren) $HOME & | > " + marker + "2 \\ end";
  int fd = open("/dev/null", O_RDONLY);
  ASSERT_GE(fd, 0);
  // A descriptor dup2 places at 47 has no close-on-exec flag, so only the launch code closing
  // inherited descriptors keeps the script from seeing it.
  ASSERT_EQ(dup2(fd, leaked_fd), leaked_fd);
  close(fd);
  size_t offset = log_size();
  EXPECT_TRUE(vesk_launch_browser(url.c_str()));
  close(leaked_fd);
  ASSERT_TRUE(Ran());
  EXPECT_EQ(read_file(tmp + "/argc"), "1");
  EXPECT_EQ(read_file(tmp + "/arg1"), url);
  EXPECT_FALSE(exists(marker));
  EXPECT_FALSE(exists(marker + "2"));
  EXPECT_FALSE(exists(tmp + "/leaked")) << "the browser inherited a descriptor of this program";
  // A successful start must log no fork error.
  EXPECT_EQ(log_since(offset).find("vesk_http_fork()"), std::string::npos);
}

TEST_F(Browser, HowTheProgramEndsDecidesTheOutcome) {
  // missing empties PATH for the case; launched is the expected result: any exit status, zero or
  // not, counts as launched, while death by a signal counts as failed.
  struct Case {
    const char *label, *tail;
    bool missing; // no firefox on PATH at all
    bool launched;
  } cases[] = {
      {"exit 0", "exit 0", false, true},
      {"non-zero exit", "exit 3", false, true},
      {"killed", "kill -KILL $$", false, false},
      {"terminated", "kill -TERM $$", false, false},
      // No browser program at all: nothing was launched, and the player is told.
      {"no browser", "", true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    Script(c.tail);
    if (c.missing)
      setenv("PATH", (tmp + "/empty").c_str(), 1);
    size_t offset = log_size();
    EXPECT_EQ(vesk_launch_browser("http://example.test/"), c.launched);
    EXPECT_EQ(Ran(), !c.missing);

    // Rewriting the script clears argc between the synchronous and the asynchronous run of the
    // same case.
    Script(c.tail);
    vesk_browser_launch launch;
    // The asynchronous start reports only whether a child could be started; with nothing on PATH
    // it fails at once, and a later failure shows only in the poll.
    EXPECT_EQ(vesk_browser_launch_async("http://example.test/", &launch), !c.missing);
    vesk_browser_outcome outcome = VESK_BROWSER_RUNNING;
    // Polls every 20 ms for at most 500 tries, about ten seconds, until the outcome leaves
    // RUNNING.
    for (int i = 0; i < 500 && outcome == VESK_BROWSER_RUNNING; i++) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      outcome = vesk_browser_poll(&launch);
    }
    EXPECT_EQ(outcome, c.launched ? VESK_BROWSER_LAUNCHED : VESK_BROWSER_FAILED);
    EXPECT_EQ(log_since(offset).find("vesk_http_fork()"), std::string::npos);
    // Undoes the empty PATH of the "no browser" case for the cases after it.
    setenv("PATH", (tmp + "/bin:" + old_path).c_str(), 1);
  }
}

TEST_F(Browser, FirefoxFirstThenTheDesktopsOpener) {
  // Each program that exists records its name; PATH holds only these.
  const char *const names[] = {"firefox", "xdg-open", "x-www-browser"};
  // present says which of the three names get a script; runnable_firefox false leaves the first
  // script at mode 0644, present but not executable; ran is the name expected to record, or null.
  struct Case {
    const char *label;
    bool present[3];
    bool runnable_firefox;
    const char *ran; // null: nothing started
  } cases[] = {
      {"all three", {true, true, true}, true, "firefox"},
      {"Debian's firefox-esr: no firefox", {false, true, true}, true, "xdg-open"},
      {"only x-www-browser", {false, false, true}, true, "x-www-browser"},
      {"a firefox that cannot be executed", {true, true, false}, false, "xdg-open"},
      {"none", {false, false, false}, true, nullptr},
  };
  const std::string bin = tmp + "/only";
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    // Rebuilding the directory each case drops scripts left by earlier cases.
    remove_tree(bin);
    ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
    for (int i = 0; i < 3; i++)
      if (c.present[i]) {
        const std::string file = bin + "/" + names[i];
        write_file(file, std::string("#!/bin/sh\nprintf '%s %s' ") + names[i] + " \"$1\" > '" + tmp + "/ran'\n");
        // Non-executable first script: the search must pass over it to the next name rather than
        // stop.
        chmod(file.c_str(), i == 0 && !c.runnable_firefox ? 0644 : 0755);
      }
    setenv("PATH", bin.c_str(), 1);
    // A record left from the previous case cannot satisfy this case's check.
    unlink((tmp + "/ran").c_str());
    EXPECT_EQ(vesk_launch_browser("http://example.test/one"), c.ran != nullptr);
    EXPECT_EQ(read_file(tmp + "/ran"), c.ran ? std::string(c.ran) + " http://example.test/one" : "");

    unlink((tmp + "/ran").c_str());
    vesk_browser_launch launch;
    EXPECT_EQ(vesk_browser_launch_async("http://example.test/two", &launch), c.ran != nullptr);
    for (int i = 0; i < 500 && vesk_browser_poll(&launch) == VESK_BROWSER_RUNNING; i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(vesk_browser_poll(&launch), c.ran ? VESK_BROWSER_LAUNCHED : VESK_BROWSER_FAILED);
    EXPECT_EQ(read_file(tmp + "/ran"), c.ran ? std::string(c.ran) + " http://example.test/two" : "");
  }
}

TEST_F(Browser, LinksWithoutAWebSchemeOpenAsHttpAddresses) {
  const struct {
    const char *link, *opened;
  } cases[] = {
      {"www.quorveth.net/forum", "http://www.quorveth.net/forum"},
      {"/usr/share/doc/x/x.html", "http:///usr/share/doc/x/x.html"},
      {"x.html", "http://x.html"},
      {"file:///etc/passwd", "http://file:///etc/passwd"},
      {"localhost:8080/help", "http://localhost:8080/help"},
      {"http://example.test/a", "http://example.test/a"},
      {"HTTPS://example.test/b", "HTTPS://example.test/b"},
      {"ftp://example.test/c", "ftp://example.test/c"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.link);
    EXPECT_TRUE(vesk_launch_browser(c.link));
    EXPECT_EQ(read_file(tmp + "/arg1"), c.opened);
    vesk_browser_launch launch;
    ASSERT_TRUE(vesk_browser_launch_async(c.link, &launch));
    // The launch record keeps the rewritten address, not the link as given.
    EXPECT_STREQ(launch.url.c_str(), c.opened);
    // Waiting for the child keeps it from rewriting arg1 after the next case has started.
    for (int i = 0; i < 500 && vesk_browser_poll(&launch) == VESK_BROWSER_RUNNING; i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

TEST_F(Browser, UrlThatLooksLikeAnOptionIsRefused) {
  // Text starting with '-', even "-" alone, would be read by the browser as an option, so both
  // forms refuse it and start nothing.
  for (const char *url : {"-new-instance", "--headless", "-"}) {
    SCOPED_TRACE(url);
    EXPECT_FALSE(vesk_launch_browser(url));
    vesk_browser_launch launch;
    EXPECT_FALSE(vesk_browser_launch_async(url, &launch));
    EXPECT_EQ(vesk_browser_poll(&launch), VESK_BROWSER_FAILED);
    // A refused launch still records the text unchanged and polls as FAILED.
    EXPECT_STREQ(launch.url.c_str(), url);
    EXPECT_FALSE(Ran());
  }
  EXPECT_FALSE(vesk_launch_browser(nullptr));
  EXPECT_FALSE(Ran());
}

TEST_F(Browser, AsyncLaunchDoesNotBlockAndCollectsOnlyItsOwnChild) {
  // The script sleeps two seconds so the child is surely still running at the first poll.
  Script("/bin/sleep 2");
  auto start = std::chrono::steady_clock::now();
  vesk_browser_launch launch;
  ASSERT_TRUE(vesk_browser_launch_async("http://example.test/slow", &launch));
  EXPECT_EQ(vesk_browser_poll(&launch), VESK_BROWSER_RUNNING);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));

  // Another child of this process ends while the browser runs; its status stays for its owner.
  pid_t other = fork();
  ASSERT_GE(other, 0);
  // This child ends at once while the browser still runs, so its exit status is waiting to be
  // collected during the polls.
  if (other == 0)
    _exit(7);

  vesk_browser_outcome outcome = VESK_BROWSER_RUNNING;
  for (int i = 0; i < 500 && outcome == VESK_BROWSER_RUNNING; i++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    outcome = vesk_browser_poll(&launch);
  }
  EXPECT_EQ(outcome, VESK_BROWSER_LAUNCHED);
  // At least 1.5 s passed, so LAUNCHED came from the script ending, not from the other child being
  // reaped.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
  EXPECT_EQ(read_file(tmp + "/arg1"), "http://example.test/slow");
  // Polling after the end keeps reporting LAUNCHED.
  EXPECT_EQ(vesk_browser_poll(&launch), VESK_BROWSER_LAUNCHED);

  int status = 0;
  // The other child's status is still there, so the polls waited only for the browser's own pid.
  ASSERT_EQ(waitpid(other, &status, 0), other);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7);
}

// In a child process whose disposition of SIGCHLD or whose limits the test changes.
int run_in_child(int (*body)()) {
  // Changes the body makes to signal handling, user ids or limits stay in the forked child; a
  // child killed by a signal maps to 100, outside the bodies' return codes.
  pid_t pid = fork();
  if (pid == 0)
    _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

TEST_F(Browser, ChildAlreadyCollectedCountsAsLaunched) {
  // With SIGCHLD ignored the kernel collects the child itself and waiting reports ECHILD.
  int result = run_in_child([]() -> int {
    // With SIGCHLD ignored, children are reaped without a wait and waitpid fails with ECHILD; both
    // forms must still report LAUNCHED. Return codes 1 to 3 tell which step failed.
    signal(SIGCHLD, SIG_IGN);
    if (!vesk_launch_browser("http://example.test/a"))
      return 1;
    vesk_browser_launch launch;
    if (!vesk_browser_launch_async("http://example.test/b", &launch))
      return 2;
    for (int i = 0; i < 500 && vesk_browser_poll(&launch) == VESK_BROWSER_RUNNING; i++)
      usleep(20000);
    return vesk_browser_poll(&launch) == VESK_BROWSER_LAUNCHED ? 0 : 3;
  });
  EXPECT_EQ(result, 0);
  // The asynchronous run, made second, wrote arg1 last.
  EXPECT_EQ(read_file(tmp + "/arg1"), "http://example.test/b");
}

TEST_F(Browser, FailedStartIsLoggedWithItsErrno) {
  size_t offset = log_size();
  // An unprivileged user with no processes allowed cannot fork.
  int result = run_in_child([]() -> int {
    // RLIMIT_NPROC does not bind root, so root first drops its groups and becomes uid and gid
    // 65534; 50 marks a setup that could not be done, and the test is skipped.
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
      return 50;
    // With no processes allowed, fork fails with EAGAIN.
    struct rlimit none = {0, 0};
    if (setrlimit(RLIMIT_NPROC, &none) != 0)
      return 50;
    if (vesk_launch_browser("http://example.test/"))
      return 1;
    vesk_browser_launch launch;
    if (vesk_browser_launch_async("http://example.test/", &launch))
      return 2;
    return vesk_browser_poll(&launch) == VESK_BROWSER_FAILED ? 0 : 3;
  });
  if (result == 50)
    GTEST_SKIP() << "cannot become an unprivileged user with a process limit";
  EXPECT_EQ(result, 0);
  std::string expected = "vesk_http_fork() failed with errno " + std::to_string(EAGAIN) + ".\n";
  std::string log = log_since(offset);
  size_t first = log.find(expected);
  ASSERT_NE(first, std::string::npos) << log;
  // Searching past the first match finds the second line, written by the asynchronous form.
  EXPECT_NE(log.find(expected, first + 1), std::string::npos) << "the asynchronous form logs it too";
  EXPECT_FALSE(Ran());
}

} // namespace
