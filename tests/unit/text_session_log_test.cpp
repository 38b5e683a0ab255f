// Tests of the session log: what a display shows reaches the file as plain text with the time of
// each line, the file names, the buffer's writes (and what a killed process leaves), the new file
// past the size limit, and a file that cannot be made or written.
#include "text/session_log.h"

#include "test_files.h"

#include "text/ansi_interpreter.h"
#include "text/log_export.h"
#include "text/text_attributes.h"
#include "text/text_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <regex>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Lists the entry names of a directory, leaving out every name that starts with a dot (so "." and
// ".." too), sorted so that a test sees them in a fixed order; a directory that cannot be opened
// gives an empty list instead of a failure.
std::vector<std::string> files_in(const std::string &dir) {
  std::vector<std::string> names;
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d))
      if (e->d_name[0] != '.')
        names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The text of a log with each line's time taken off; every time must be a time between from and
// to, in the "[hh:mm:ss] " form, on every line that is not blank.
std::string without_times(const std::string &log, std::time_t from, std::time_t to) {
  std::string plain;
  // The stamp must open the line: two digits each of hour, minute and second in brackets, then one
  // space; being static, the pattern is built once for all calls.
  static const std::regex stamp(R"(^\[(\d\d):(\d\d):(\d\d)\] )");
  size_t at = 0;
  // Lines are split by hand so that a last line without a newline is kept, and given back without
  // one, as the "written as far as it came" case needs.
  while (at < log.size()) {
    size_t end = log.find('\n', at);
    std::string line = log.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? log.size() : end + 1;
    // Empty lines pass through unchanged, since a blank line in the log carries no time.
    if (!line.empty()) {
      std::smatch m;
      EXPECT_TRUE(std::regex_search(line, m, stamp)) << "no time: " << line;
      // When the stamp is missing the expectation above has already failed; this guard keeps stoi
      // off the empty groups.
      if (!m.empty()) {
        int seconds = std::stoi(m[1]) * 3600 + std::stoi(m[2]) * 60 + std::stoi(m[3]);
        bool within = false;
        // The stamp is compared with each second from from to to in local time, so a test that
        // crosses a second still passes: from 12:00:59 to 12:01:00 either time is accepted. Only
        // the time of day is compared, not the date.
        for (std::time_t t = from; t <= to; t++) {
          std::tm local = {};
          localtime_r(&t, &local);
          within = within || seconds == local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
        }
        EXPECT_TRUE(within) << line;
        // m.length() is the length of the whole match, the 11 bytes of "[hh:mm:ss] ".
        line = line.substr(m.length());
      }
    }
    plain += line + (end == std::string::npos ? "" : "\n");
  }
  return plain;
}

class SessionLog : public testing::Test {
protected:
  void SetUp() override {
    // mkdtemp fills in the six X in place, so the array must be writable; afterwards it holds the
    // made directory's path. The logs folder itself is not made here: the log's start has to make
    // it.
    char pattern[] = "/tmp/quorveth-session-log-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    folder = dir + "/logs";
    vesk_select_color_scheme(0);
  }
  // Removes the whole temporary tree, the logs folder included, after each test.
  void TearDown() override { ASSERT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0); }

  // Expects exactly one file in the logs folder and returns its text; with none it gives an empty
  // string so the test can go on to report the mismatch.
  std::string only_file() {
    std::vector<std::string> names = files_in(folder);
    EXPECT_EQ(names.size(), 1u);
    return names.empty() ? "" : read_file(folder + "/" + names[0]);
  }

  std::string dir, folder;
};

TEST_F(SessionLog, TheDisplaysLinesArriveAsPlainTextEachWithItsTime) {
  struct row {
    const char *what;
    std::vector<std::string> server; // calls of process_text_data; "local:" marks output_text
    std::string expected;
  } rows[] = {
      {"colours and line ends of the server go, the text stays",
       {"\x1b[1m\x1b[33mWelcome\x1b[0m to \x1b[1;31mthe world\x1b[m.\r\n", "second line\r\n"},
       "Welcome to the world.\nsecond line\n"},
      {"a line cut by a read, and a colour sequence cut by a read",
       {"The troll sw", "ings at you\x1b[", "32m and misses.\r\n"},
       "The troll swings at you and misses.\n"},
      {"blank lines stay blank; the first newlines of a fresh display are not shown, nor logged",
       {"\r\n\r\nfirst\r\n\r\n\r\nsecond\r\n"}, "first\n\n\nsecond\n"},
      {"local text (the echo of a command) joins the prompt's line, as on the screen",
       {"\x1b[37mWhat now? ", "local:look", "\r\nYou see nothing.\r\n"}, "What now? look\nYou see nothing.\n"},
      {"bytes the display shows as dots or drops", {"caf\xE9 \x07" "bell\ttab\r\n"}, "caf. bell\ttab\n"},
      {"a line without its end yet is written as far as it came", {"Password: "}, "Password: "},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.what);
    // A fresh buffer, display and log for each row, so no text or file carries from one row to the
    // next.
    vesk_text_buffer text;
    vesk_ansi_interpreter display(text);
    vesk_session_log log;
    std::time_t from = std::time(nullptr);
    ASSERT_TRUE(log.start(folder.c_str(), "Aldric"));
    // From here on everything the display shows is handed to the log as well.
    display.shown_text_sink = &log;
    for (const std::string &piece : r.server) {
      // rfind at position 0 is a starts-with test; the 6 skips the "local:" mark.
      if (piece.rfind("local:", 0) == 0)
        display.output_text(piece.c_str() + 6);
      else
        display.process_text_data(piece.data(), (int)piece.size());
    }
    // Stopping before reading makes the log write what it still holds in its buffer.
    log.stop();
    std::time_t to = std::time(nullptr);
    std::string logged = only_file();
    EXPECT_EQ(without_times(logged, from, to), r.expected);
    // The same text as the display's plain text export.
    char export_path[] = "/tmp/quorveth-session-export-XXXXXX";
    // mkstemp makes the file and opens it; only its name is wanted, so the descriptor is closed at
    // once and the export writes over the empty file.
    int fd = mkstemp(export_path);
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_EQ(vesk_save_log(display, export_path, vesk_log_format_text), vesk_log_saved);
    EXPECT_EQ(read_file(export_path), r.expected);
    unlink(export_path);
    // Removing the folder leaves the next row's only_file exactly one file to find.
    ASSERT_EQ(std::system(("rm -rf '" + folder + "'").c_str()), 0);
  }
}

TEST(SessionLogName, LettersAndDigitsOfTheCharacterAndTheStartTime) {
  const char *saved_tz = std::getenv("TZ");
  // The value of TZ is copied into a string of its own because setenv may invalidate the pointer
  // getenv returned; UTC makes the time in the name the same on every machine, and the old zone is
  // restored at the end.
  std::string saved = saved_tz ? saved_tz : "";
  setenv("TZ", "UTC", 1);
  tzset();
  const std::time_t when = 1796418257; // 2026-12-04 21:04:17 UTC
  struct row {
    const char *character;
    const char *name;
  } rows[] = {
      {"Aldric", "Aldric-2026-12-04-210417.txt"},
      {"../../etc/Bren na!", "etcBrenna-2026-12-04-210417.txt"},
      {nullptr, "offline-2026-12-04-210417.txt"},
      {"", "unnamed-2026-12-04-210417.txt"},
      {"-_./", "unnamed-2026-12-04-210417.txt"},
  };
  for (const row &r : rows) {
    vesk_fixed_text name;
    // As the rows show, only the letters and digits of the character survive; a null character
    // gives "offline", and nothing left gives "unnamed".
    vesk_session_log_name(r.character, when, name);
    EXPECT_STREQ(name.c_str(), r.name) << (r.character ? r.character : "(null)");
  }
  if (saved_tz)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

TEST_F(SessionLog, TheBufferReachesTheFileOnTheTickWhenFullAndAtTheStop) {
  vesk_session_log log;
  // Without a character the file is named with the "offline-" prefix, as checked below.
  ASSERT_TRUE(log.start(folder.c_str(), nullptr));
  std::vector<std::string> names = files_in(folder);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0].rfind("offline-", 0), 0u) << names[0];
  const std::string path = folder + "/" + names[0];
  EXPECT_STREQ(log.current_path(), path.c_str());

  // Times given to tick are in microseconds.
  const int64_t second = 1000000;
  log.tick(10 * second); // the first tick writes (nothing yet) and starts the interval
  log.shown_text("one\n", 4);
  EXPECT_EQ(read_file(path), "") << "written at once: a write per line would cost a flood dearly";
  log.tick(10 * second + vesk_session_log::flush_interval_us - 1);
  EXPECT_EQ(read_file(path), "");
  // Exactly one interval after the first tick the buffered line is written; one microsecond
  // earlier it was not.
  log.tick(10 * second + vesk_session_log::flush_interval_us);
  EXPECT_NE(read_file(path).find("one\n"), std::string::npos) << "not written within the interval";
  EXPECT_LE(vesk_session_log::flush_interval_us, second);

  // A full buffer is written without waiting for the tick.
  std::string many(vesk_session_log::buffer_size + 100, 'x');
  log.shown_text(many.data(), (int)many.size());
  EXPECT_GE(read_file(path).size(), (size_t)vesk_session_log::buffer_size);

  log.shown_text("\nlast", 5);
  log.stop();
  EXPECT_FALSE(log.is_on());
  std::string all = read_file(path);
  // The partial last line is written at the stop with its stamp, so the file ends in the stamp's
  // space and "last".
  EXPECT_EQ(all.size() >= 5 ? all.substr(all.size() - 5) : all, " last") << "the stop writes the rest";
  log.shown_text("after\n", 6);
  EXPECT_EQ(read_file(path), all) << "nothing is written after the stop";
  vesk_fixed_text message;
  // A run without errors leaves no failure to report.
  EXPECT_FALSE(log.take_failure(message));
}

TEST_F(SessionLog, AKilledProcessLeavesWhatTheLastTickWrote) {
  // The kill happens in a child so the test process lives on; the child leaves with _exit, never
  // returning into the test.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    vesk_session_log log;
    if (!log.start(folder.c_str(), "Aldric"))
      _exit(3);
    log.tick(0);
    log.shown_text("before the tick\n", 16);
    // This tick, one interval after the first, writes the first line; the second line is only in
    // the buffer when SIGKILL ends the process without a stop, and only the first is checked for.
    log.tick(vesk_session_log::flush_interval_us);
    log.shown_text("after the tick\n", 15);
    raise(SIGKILL);
    _exit(4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  std::string logged = only_file();
  EXPECT_NE(logged.find("] before the tick\n"), std::string::npos) << logged;
}

TEST_F(SessionLog, PastTheLimitANewFileStartsWithAWholeLine) {
  const int limit = 1000;
  vesk_session_log log(limit);
  std::time_t from = std::time(nullptr);
  ASSERT_TRUE(log.start(folder.c_str(), "Aldric"));
  std::string sent;
  for (int n = 0; n < 100; n++) {
    // Lines carry 0 to 60 'z' bytes, so their lengths vary and no file ends neatly at the limit.
    std::string line = "line " + std::to_string(n) + " " + std::string(n % 7 * 10, 'z') + "\n";
    sent += line;
    // Lines cut anywhere by the reads.
    log.shown_text(line.data(), (int)line.size() / 2);
    log.shown_text(line.data() + line.size() / 2, (int)(line.size() - line.size() / 2));
  }
  log.stop();
  std::time_t to = std::time(nullptr);
  std::vector<std::string> names = files_in(folder);
  // About a hundred lines of up to some 70 bytes each against a 1000 byte limit must give several
  // files.
  ASSERT_GE(names.size(), 4u);
  std::string joined;
  std::set<std::string> distinct(names.begin(), names.end());
  EXPECT_EQ(distinct.size(), names.size());
  // Files made in one second are told apart by a number: the files in order of time, then number.
  auto order = [](const std::string &name) {
    // The first 24 bytes are the prefix and start time; a bare ".txt" after them ranks as 1, while
    // a suffix such as "-2.txt" skips its separator and ranks by its number, 2.
    std::string rest = name.size() > 24 ? name.substr(24) : "";
    return std::make_pair(name.substr(0, 24), rest == ".txt" ? 1 : std::atoi(rest.c_str() + 1));
  };
  std::sort(names.begin(), names.end(),
            [&](const std::string &a, const std::string &b) { return order(a) < order(b); });
  for (const std::string &name : names) {
    EXPECT_EQ(name.rfind("Aldric-", 0), 0u) << name;
    std::string text = read_file(folder + "/" + name);
    // A file may run past the limit, but by less than 100 bytes, because it is closed only after a
    // whole line.
    EXPECT_LT(text.size(), (size_t)limit + 100) << name;
    EXPECT_EQ(text.rfind("[", 0), 0u) << name << " starts inside a line";
    EXPECT_EQ(text.back(), '\n') << name << " ends inside a line";
    joined += without_times(text, from, to);
  }
  // With the stamps taken off, the files in order hold exactly the text sent, with no byte lost or
  // repeated at a file change.
  EXPECT_EQ(joined, sent);
}

TEST_F(SessionLog, AFileThatCannotBeMadeOrWrittenStopsTheLogAndIsToldOnce) {
  // The folder cannot be made: a file stands where it would be.
  write_file(folder, "in the way");
  {
    vesk_session_log log;
    EXPECT_FALSE(log.start(folder.c_str(), "Aldric"));
    EXPECT_FALSE(log.is_on());
    vesk_fixed_text message;
    ASSERT_TRUE(log.take_failure(message));
    // The message opens with a newline and names the folder; the reason follows in brackets.
    EXPECT_EQ(std::string(message.c_str()).rfind("\nThe session log could not be started in '" + folder + "' (", 0), 0u)
        << message.c_str();
    EXPECT_FALSE(log.take_failure(message)) << "told twice";
  }
  // Takes away the blocking file so the second part can make the folder.
  unlink(folder.c_str());

  // The disk fills while playing: the files of this process may not grow past 4096 bytes.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // With SIGXFSZ ignored, a write past the file size limit fails with an error instead of ending
    // the process.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {4096, 4096};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
      _exit(10);
    vesk_session_log log;
    if (!log.start(folder.c_str(), "Aldric"))
      _exit(11);
    std::string line(99, 'w');
    line += '\n';
    // A tick one interval later follows each 100-byte line, so every tick writes a line until the
    // 4096 byte limit makes a write fail.
    for (int n = 0; n < 100; n++) {
      log.shown_text(line.data(), (int)line.size());
      log.tick((int64_t)n * vesk_session_log::flush_interval_us);
    }
    if (log.is_on())
      _exit(12);
    vesk_fixed_text message;
    if (!log.take_failure(message))
      _exit(13);
    std::string text = message.c_str();
    if (text.rfind("\nThe session log could not be written to '" + folder + "/Aldric-", 0) != 0 ||
        text.find("(File too large). Logging has stopped.\n") == std::string::npos)
      _exit(14);
    // Text that arrives later is dropped quietly; the failure is not told again.
    log.shown_text(line.data(), (int)line.size());
    log.tick(1000 * vesk_session_log::flush_interval_us);
    log.stop();
    // The failure was taken above, so a second take must find nothing.
    _exit(log.take_failure(message) ? 15 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::string logged = only_file();
  // The file keeps what was written before the limit: something, but never more than 4096 bytes.
  EXPECT_LE(logged.size(), 4096u);
  EXPECT_GT(logged.size(), 0u);
}

} // namespace
