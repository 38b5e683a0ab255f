// The debug log: level and category filtering, opening, appending, fallbacks and write failures.
#include "log_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

bool exists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

std::string read_file(const std::string &path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs f with descriptor 1 pointing at a temporary file and returns what was written there.
template <class F> std::string capture_stdout(F f) {
  // Flushing before redirecting keeps earlier buffered output out of the capture; the flush after
  // f() gets its output into the file before descriptor 1 is restored from the saved copy.
  std::fflush(stdout);
  char name[] = "/tmp/quorveth-stdout-XXXXXX";
  int fd = mkstemp(name);
  int saved = dup(1);
  dup2(fd, 1);
  f();
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  close(fd);
  std::string text = read_file(name);
  unlink(name);
  return text;
}

} // namespace

// Traced rows: category 2 is written from level 1, not at 0; 256 needs level 3 even together with
// 2; a category in the suppressed mask (64) is dropped unless it also carries 2; logging disabled
// drops everything; category 0 writes nothing even at level 1.
TEST(Log, LevelAndCategoryFiltering) {
  struct row {
    int level, category, suppressed, enabled;
    bool written;
  } rows[] = {
      {0, 2, 0, 1, false},     {1, 2, 0, 1, true},      {2, 256, 0, 1, false}, {3, 256, 0, 1, true},
      {3, 256 | 2, 0, 1, true}, {2, 256 | 2, 0, 1, false}, // a trace bit makes the whole message a trace
      {3, 64, 64, 1, false},   {3, 64 | 2, 64, 1, true}, {3, 4, 0, 0, false},   {1, 0, 0, 1, false},
  };
  for (const row &r : rows) {
    scoped_debug_log log(r.level);
    vesk_suppressed_categories = r.suppressed;
    vesk_logging_enabled = r.enabled;
    log_message("probe line", r.category, 1);
    // The globals are put back after each row so later rows and tests start from the defaults.
    vesk_suppressed_categories = 0;
    vesk_logging_enabled = 1;
    EXPECT_EQ(log.contains("probe line\n"), r.written)
        << "level " << r.level << " category " << r.category << " suppressed " << r.suppressed;
  }
}

TEST(Log, OpensOnFirstMessageAndAppends) {
  scoped_debug_log log;
  // Naming a file does not create it; the first message does.
  EXPECT_FALSE(exists(log.path)) << "nothing is opened before the first message";
  format_message("first %d\n", 1);
  ASSERT_TRUE(exists(log.path));
  vesk_client_debug_logfile_close();
  // Setting the same name again after closing reopens it for appending, so "first 1" stays ahead
  // of "second run".
  vesk_client_set_debug_logfile_name(log.path.c_str());
  format_message("second %s\n", "run");
  std::string text = log.text();
  EXPECT_NE(text.find("first 1\n"), std::string::npos);
  EXPECT_LT(text.find("first 1\n"), text.find("second run\n"));
  EXPECT_NE(text.find("vesk_client_try_open_debug_logfile() opened logfile '" + log.path + "'"), std::string::npos);
  struct stat st;
  stat(log.path.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST(Log, SettingTheNameWhileOpenOnlyLogsAnError) {
  scoped_debug_log log;
  format_message("opened\n");
  // While a file is open, both setters and the explicit open refuse, keep the old name and each
  // log an error line.
  EXPECT_FALSE(vesk_client_set_debug_logfile_name("/tmp/elsewhere-quorveth.txt"));
  EXPECT_FALSE(vesk_client_set_autoopen_debug_logfile_name("elsewhere"));
  EXPECT_STREQ(vesk_client_get_debug_logfile_name(), log.path.c_str());
  EXPECT_TRUE(log.contains("Error in vesk_client_set_debug_logfile_name(), logfile already open.\n"));
  EXPECT_TRUE(log.contains("Error in vesk_client_set_autoopen_debug_logfile_name(), logfile already open.\n"));
  EXPECT_FALSE(vesk_client_try_open_debug_logfile());
  EXPECT_TRUE(log.contains("Error in vesk_client_try_open_debug_logfile(), logfile already open.\n"));
}

TEST(Log, UnopenableFileDisablesLoggingUntilTheNameChanges) {
  scoped_debug_log log;
  std::string missing_dir = log.directory + "/not-yet";
  std::string bad = missing_dir + "/quorveth_log.txt";
  // The directory does not exist, so the first message fails to open the file, sets the failure
  // flag and keeps the name.
  vesk_client_set_debug_logfile_name(bad.c_str());
  format_message("lost\n");
  EXPECT_TRUE(vesk_client_debug_logfile_open_failed());
  EXPECT_FALSE(vesk_client_debug_logfile_is_open());
  EXPECT_STREQ(vesk_client_get_debug_logfile_name(), bad.c_str());
  // No further automatic attempt, even once the directory exists.
  mkdir(missing_dir.c_str(), 0700);
  format_message("still lost\n");
  EXPECT_FALSE(exists(bad));
  vesk_client_set_debug_logfile_name(bad.c_str());
  format_message("found\n");
  EXPECT_EQ(read_file(bad).find("lost"), std::string::npos);
  EXPECT_NE(read_file(bad).find("found\n"), std::string::npos);
  vesk_client_debug_logfile_close();
  unlink(bad.c_str());
  rmdir(missing_dir.c_str());
}

TEST(Log, WithoutANameTheLogGoesToStandardOutput) {
  scoped_debug_log log;
  std::string out = capture_stdout([] {
    vesk_client_set_debug_logfile_name(nullptr);
    format_message("to stdout %d\n", 7);
    // Closing inside the capture keeps later log lines from going to the restored descriptor 1.
    vesk_client_debug_logfile_close();
  });
  EXPECT_NE(out.find("vesk_client_try_open_debug_logfile() - using STDOUT.\n"), std::string::npos);
  EXPECT_NE(out.find("to stdout 7\n"), std::string::npos);
}

TEST(Log, AutoOpenNameGoesUnderTmp) {
  scoped_debug_log log;
  // The pid keeps runs in parallel from sharing one file under /tmp.
  std::string base = "quorveth-autoopen-" + std::to_string(getpid()) + ".txt";
  vesk_client_set_autoopen_debug_logfile_name(base.c_str());
  format_message("auto\n");
  EXPECT_STREQ(vesk_client_get_debug_logfile_name(), ("/tmp/" + base).c_str());
  EXPECT_NE(read_file("/tmp/" + base).find("auto\n"), std::string::npos);
  vesk_client_debug_logfile_close();
  unlink(("/tmp/" + base).c_str());
}

TEST(Log, LongMessagesAreCutAt10239Bytes) {
  scoped_debug_log log;
  // The first message also writes the open trace line, so "before" leaves that out of the counts.
  format_message("%s", "x"); // opens the file and writes its trace line
  size_t before = log.text().size();
  std::string big(20000, 'a');
  format_message("%s", big.c_str());
  // A 20000-byte text is cut to 10239 bytes; log_message cuts to the same length and still ends on
  // a newline.
  EXPECT_EQ(log.text().size() - before, 10239u);
  log_message(big.c_str(), 2, 1);
  std::string text = log.text();
  EXPECT_EQ(text.size() - before, 10239u * 2);
  EXPECT_EQ(text.back(), '\n') << "a cut log_message still ends its line";
}

TEST(Log, WriteFailuresAreReportedOncePerRun) {
  scoped_debug_log log;
  vesk_signal_safe_logfile full;
  // Every write to /dev/full fails with ENOSPC; three failures in a row bring one report.
  ASSERT_TRUE(full.open_file("/dev/full"));
  EXPECT_FALSE(full.write("a"));
  EXPECT_FALSE(full.write("b"));
  EXPECT_FALSE(full.write("c"));
  const char *report = "Error in vesk_signal_safe_logfile::write(), write failed.\n";
  EXPECT_EQ(log.count(report), 1);
  // A success ends the run of failures; the next failure is reported again.
  std::string good = log.directory + "/other.txt";
  // One successful write, here to another file, ends the run, so the next failure is reported
  // again and the count reaches 2.
  ASSERT_TRUE(full.open_file(good.c_str()));
  EXPECT_TRUE(full.write("ok"));
  ASSERT_TRUE(full.open_file("/dev/full"));
  EXPECT_FALSE(full.write("d"));
  EXPECT_EQ(log.count(report), 2);
  full.close();
  unlink(good.c_str());
}

TEST(Log, FailingDebugLogItselfDoesNotRecurse) {
  scoped_debug_log log;
  ASSERT_TRUE(vesk_client_debug_logfile_is_open());
  vesk_client_debug_logfile_close();
  ASSERT_TRUE(vesk_client_set_debug_logfile_name("/dev/full"));
  format_message("into a full device\n");
  log_message("again", 2, 1);
  vesk_signal_safe_logfile *file = vesk_client_get_signal_safe_logfile();
  // The report was made once, and depth is back at 0, so reporting a failure of the log into that
  // same log did not keep nesting.
  EXPECT_TRUE(file->failure_reported);
  EXPECT_EQ(file->depth, 0);
}

TEST(Log, RecursionLimiterRefusesDeepWrites) {
  scoped_debug_log log;
  vesk_signal_safe_logfile file;
  std::string path = log.directory + "/deep.txt";
  ASSERT_TRUE(file.open_file(path.c_str()));
  // Depth counts nested writes: up to 24 is written, 25 or more refused; two refusals bring only
  // one report.
  file.depth = 24;
  EXPECT_TRUE(file.write("fits\n"));
  file.depth = 25;
  EXPECT_FALSE(file.write("refused\n"));
  file.depth = 30;
  EXPECT_FALSE(file.write("refused\n"));
  file.depth = 0;
  EXPECT_EQ(read_file(path), "fits\n");
  // The limiter's report goes to the debug log, which sits at depth 0 and accepts it.
  EXPECT_EQ(log.count("Error in vesk_signal_safe_logfile::write(), recursion limiter triggered.\n"), 1);
  file.close();
  unlink(path.c_str());
}

TEST(Log, NumbersAndNullTexts) {
  scoped_debug_log log;
  vesk_signal_safe_logfile file;
  std::string path = log.directory + "/n.txt";
  ASSERT_TRUE(file.open_file(path.c_str()));
  // Both extremes of long long are written, including the smallest, which has no positive
  // counterpart; write(nullptr) writes "(null)".
  for (long long n : {0LL, 7LL, -42LL, 9223372036854775807LL, (-9223372036854775807LL - 1)}) {
    file.write_number(n);
    file.write(" ");
  }
  file.write(nullptr);
  EXPECT_EQ(read_file(path), "0 7 -42 9223372036854775807 -9223372036854775808 (null)");
  file.close();
  unlink(path.c_str());
}

TEST(Log, ThreadsWriteWholeMessages) {
  scoped_debug_log log;
  // Each line is "T", the thread digit, a space, a five-digit index, a space and 150 pad letters:
  // 159 bytes.
  const int threads = 4, per_thread = 2000;
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; t++)
    workers.emplace_back([t] {
      std::string pad(150, (char)('a' + t));
      for (int i = 0; i < per_thread; i++)
        format_message("T%d %05d %s\n", t, i, pad.c_str());
    });
  for (auto &w : workers)
    w.join();
  std::istringstream lines(log.text());
  std::string line;
  std::set<std::string> seen;
  while (std::getline(lines, line)) {
    // The log's own lines start with "vesk_client_" and are not counted.
    if (line.rfind("vesk_client_", 0) == 0)
      continue;
    ASSERT_EQ(line.size(), 159u) << "torn line: " << line;
    char t = line[1];
    ASSERT_EQ(line.substr(9), std::string(150, (char)('a' + (t - '0'))));
    // The first eight characters name thread and index; 8000 distinct keys mean no line was lost
    // or merged.
    seen.insert(line.substr(0, 8));
  }
  EXPECT_EQ(seen.size(), (size_t)threads * per_thread);
}

namespace {

long long file_size(const std::string &path) {
  struct stat st;
  // -1 marks a missing file.
  return stat(path.c_str(), &st) == 0 ? (long long)st.st_size : -1;
}

} // namespace

TEST(LogSizeLimit, TheFileMovesAsideAsNameDotOne) {
  scoped_debug_log log;
  std::string path = log.directory + "/bounded.txt", older = path + ".1";
  // A stale older file from an earlier run must be replaced by the move.
  std::ofstream(older) << "stale\n";
  // Already near the limit from an earlier run: the first message moves it.
  std::ofstream(path) << std::string(950, 'o') << "\n";
  vesk_signal_safe_logfile file(1000);
  ASSERT_TRUE(file.open_file(path.c_str()));
  std::string line(99, 'a');
  line += "\n";
  EXPECT_TRUE(file.write(("first " + line).c_str()));
  EXPECT_EQ(read_file(older), std::string(950, 'o') + "\n");
  EXPECT_EQ(read_file(path), "vesk_signal_safe_logfile - size limit reached, older messages are in '" + older +
                                 "'.\nfirst " + line);
  for (int i = 0; i < 30; i++)
    EXPECT_TRUE(file.write((std::to_string(100 + i) + line).c_str()));
  EXPECT_LE(file_size(path), 1000);
  EXPECT_LE(file_size(older), 1000);
  std::string newest = read_file(path), previous = read_file(older);
  EXPECT_NE(newest.find("129" + line), std::string::npos);
  EXPECT_EQ(newest.find("first"), std::string::npos);
  EXPECT_EQ(previous.find("stale"), std::string::npos);
  // Nothing between the two files is lost: the older one ends where the newer one takes over.
  size_t first_kept = newest.find("'.\n") + 3;
  int next = std::stoi(newest.substr(first_kept, 3));
  EXPECT_NE(previous.find(std::to_string(next - 1) + line), std::string::npos);
  file.close();
  unlink(path.c_str());
  unlink(older.c_str());
}

// A log pointed at a device or a pipe ("/dev/null" in tests, as root) is never renamed and
// replaced by a plain file, however much is written to it.
TEST(LogSizeLimit, WhatIsNotAPlainFileIsNeverMovedAside) {
  scoped_debug_log log;
  std::string fifo = log.directory + "/pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Opening the reader first, without blocking, lets the writer open the FIFO; 500 bytes against a
  // limit of 100 leave it a FIFO, no ".1" appears, and all 500 bytes reach the reader.
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  vesk_signal_safe_logfile file(100);
  ASSERT_TRUE(file.open_file(fifo.c_str()));
  for (int i = 0; i < 10; i++)
    EXPECT_TRUE(file.write((std::string(49, 'a') + "\n").c_str()));
  struct stat st;
  ASSERT_EQ(stat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(file_size(fifo + ".1"), -1);
  char drained[1024];
  EXPECT_EQ(read(reader, drained, sizeof drained), 500);
  file.close();
  close(reader);
  unlink(fifo.c_str());
}

TEST(LogSizeLimit, TheDebugLogStopsAtTenMegabytes) {
  scoped_debug_log log;
  // 1200 messages of about 10000 bytes pass 10 MiB (10485760) once; both files stay at the limit
  // and together lose less than one message.
  std::string message(9999, 'x');
  for (int i = 0; i < 1200; i++)
    log_message(message.c_str(), VESK_LOG_FAILURE, 1);
  long long newest = file_size(log.path), older = file_size(log.path + ".1");
  EXPECT_LE(newest, vesk_debug_log_size_limit);
  EXPECT_LE(older, vesk_debug_log_size_limit);
  EXPECT_EQ(vesk_debug_log_size_limit, 10LL * 1024 * 1024);
  EXPECT_GT(newest + older, 1200LL * 10000 - 10000) << "the two files hold all of it";
}

// Writers that go on while one thread moves the file must not fill the old one past the limit:
// the older file, watched while four threads write without pause, never holds much more.
TEST(LogSizeLimit, TheOlderFileStaysAtTheLimitWhileThreadsWriteOn) {
  scoped_debug_log log;
  std::string path = log.directory + "/busy.txt";
  // Four writers of 153-byte lines run without pause while the main thread samples the ".1" size
  // about a thousand times.
  vesk_signal_safe_logfile file(30000);
  ASSERT_TRUE(file.open_file(path.c_str()));
  std::atomic<bool> stop{false};
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; t++)
    workers.emplace_back([t, &file, &stop] {
      std::string line = "T" + std::to_string(t) + " " + std::string(150, (char)('a' + t)) + "\n";
      while (!stop)
        file.write(line.c_str());
    });
  long long largest = 0;
  for (int i = 0; i < 1000; i++) {
    largest = std::max(largest, file_size(path + ".1"));
    usleep(100);
  }
  stop = true;
  for (auto &w : workers)
    w.join();
  EXPECT_GT(largest, 0) << "the file was moved";
  EXPECT_LE(largest, 30000 + 200); // a racing writer may pass the limit by a line
  file.close();
  unlink(path.c_str());
  unlink((path + ".1").c_str());
}

TEST(LogSizeLimit, ThreadsKeepWholeLinesAcrossMoves) {
  scoped_debug_log log;
  std::string path = log.directory + "/threads.txt";
  // 8000 lines of 153 bytes force many moves; lines starting with the class name are the move
  // notices.
  vesk_signal_safe_logfile file(30000);
  ASSERT_TRUE(file.open_file(path.c_str()));
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; t++)
    workers.emplace_back([t, &file] {
      std::string line = "T" + std::to_string(t) + " " + std::string(150, (char)('a' + t)) + "\n";
      for (int i = 0; i < 2000; i++)
        file.write(line.c_str());
    });
  for (auto &w : workers)
    w.join();
  for (const std::string &name : {path, path + ".1"}) {
    EXPECT_LE(file_size(name), 30000 + 200) << name; // a racing writer may pass the limit by a line
    std::istringstream lines(read_file(name));
    std::string line;
    int whole = 0;
    while (std::getline(lines, line)) {
      if (line.rfind("vesk_signal_safe_logfile", 0) == 0)
        continue;
      ASSERT_EQ(line.size(), 153u) << "torn line: " << line;
      whole++;
    }
    // The newest file holds what came after the last move, the older one a whole file's worth.
    EXPECT_GT(whole, name == path ? 0 : 150) << name;
  }
  file.close();
  unlink(path.c_str());
  unlink((path + ".1").c_str());
}

TEST(LogRateLimit, OnceASecondWithACountOfThoseLeftOut) {
  scoped_debug_log log;
  ASSERT_TRUE(vesk_client_debug_logfile_is_open());
  // One limiter serves all rows in order: allowed at 5000, three refusals counted until 6000,
  // where the count line is written first; 6500 refused, 9000 allowed with the singular form;
  // 10000 allowed without a line since nothing was left out.
  vesk_log_rate_limit limit;
  struct row {
    long long now_ms;
    bool allowed;
    const char *count_line; // written before the allowed one, if any
  } rows[] = {
      {5000, true, nullptr}, {5001, false, nullptr},  {5999, false, nullptr}, {5999, false, nullptr},
      {6000, true, "Left out 3 repeats of the next warning.\n"}, {6500, false, nullptr},
      {9000, true, "Left out 1 repeat of the next warning.\n"}, {10000, true, nullptr},
  };
  for (const row &r : rows) {
    size_t before = log.text().size();
    EXPECT_EQ(limit.allow(r.now_ms), r.allowed) << r.now_ms;
    EXPECT_EQ(log.text().substr(before), r.count_line ? r.count_line : "") << r.now_ms;
  }
}
