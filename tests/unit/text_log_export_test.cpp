// Tests of the log export: a fixture scrollback saved as HTML and as text against expected files
// (classes, entities, the style sheet), the "default" colours whatever scheme is on screen, long
// runs kept whole, the chosen format deciding over the file name, and failed opens and writes.
#include "text/log_export.h"

#include "log_fixture.h"
#include "test_files.h"

#include "text/ansi_interpreter.h"
#include "text/text_attributes.h"
#include "text/text_buffer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sched.h>
#include <set>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char *const fixed_time = "Sat Dec 12 13:45:00 2026\n";

std::string data_file(const char *name) { return std::string(QUORVETH_SOURCE_DIR) + "/tests/unit/data/" + name; }

std::set<std::string> names_in(const std::string &dir) {
  std::set<std::string> names;
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d))
      if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, ".."))
        names.insert(e->d_name);
    closedir(d);
  }
  return names;
}

int mode_of(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? (int)(st.st_mode & 07777) : -1;
}

class LogExport : public testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/quorveth-log-export-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    vesk_select_color_scheme(0);
  }
  void TearDown() override {
    vesk_select_color_scheme(0);
    ASSERT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0);
  }

  // Server text with colours, styles, entities and a byte above 127, local text, and a last
  // line still pending (no newline, its run open). The server sends one parameter per sequence,
  // or (as other servers do) parameter lists with cursor and erase sequences between: the same
  // scrollback either way.
  void fill_fixture(bool lists = false) {
    const char *const lines[][2] = {
        {"Welcome to \x1b[1m\x1b[33mQuorveth\x1b[0m.\r\n", "\x1b[2J\x1b[HWelcome to \x1b[1;33mQuorveth\x1b[m.\r\n"},
        {"\x1b[1m\x1b[31mYou are hit!\x1b[0m plain again\r\n", "\x1b[1;31mYou are hit!\x1b[0m plain again\x1b[K\r\n"},
        {"\x1b[32mgreen <b>bold</b> & \"quoted\"\x1b[0m\r\n", "\x1b[0;32mgreen <b>bold</b> & \"quoted\"\x1b[0m\r\n"},
        {"\x1b[2m\x1b[36mdim cyan\x1b[0m \x1b[5m\x1b[34mblinking blue\x1b[0m \x1b[37mwhite\x1b[0m\r\n",
         "\x1b[2;36mdim cyan\x1b[0m \x1b[5;34mblinking blue\x1b[0m \x1b[?25l\x1b[37mwhite\x1b[0m\r\n"},
        {"\x1b[35mcaf\xE9\ttab\x1b[0m\r\n", "\x1b[35mcaf\xE9\ttab\x1b[0m\x1b[1;1H\r\n"},
    };
    for (const auto &line : lines)
      feed(line[lists ? 1 : 0]);
    ansi.output_text("local text\n");
    feed(lists ? "\x1b[1;37mpending" : "\x1b[1m\x1b[37mpending");
  }
  void feed(const std::string &bytes) { ansi.process_text_data(bytes.data(), (int)bytes.size()); }

  std::string save(vesk_log_format format, bool html_time_fixed = true) {
    std::string path = dir + (format == vesk_log_format_text ? "/log.txt" : "/log.html");
    FILE *file = std::fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr);
    bool ok = format == vesk_log_format_text ? write_text_log(ansi, file)
                                             : write_html_log(ansi, file, html_time_fixed ? fixed_time : "");
    EXPECT_TRUE(ok);
    std::fclose(file);
    return path;
  }

  std::string dir;
  vesk_text_buffer buffer;
  vesk_ansi_interpreter ansi{buffer};
};

} // namespace

TEST_F(LogExport, FixtureScrollbackMatchesTheExpectedFiles) {
  fill_fixture();
  std::string html = save(vesk_log_format_html);
  EXPECT_EQ(read_file(html), read_file(data_file("log_export_expected.html")));
  EXPECT_EQ(read_file(save(vesk_log_format_text)), read_file(data_file("log_export_expected.txt")));
  // Valid HTML for a browser's parser.
  EXPECT_EQ(std::system(("xmllint --html --noout '" + html + "'").c_str()), 0);
}

TEST_F(LogExport, ParameterListsAndOtherSequencesSaveTheSameFiles) {
  fill_fixture(true);
  EXPECT_EQ(read_file(save(vesk_log_format_html)), read_file(data_file("log_export_expected.html")));
  EXPECT_EQ(read_file(save(vesk_log_format_text)), read_file(data_file("log_export_expected.txt")));
}

TEST_F(LogExport, TheStyleSheetIsTheDefaultSchemesWhateverIsOnScreen) {
  fill_fixture();
  ASSERT_TRUE(vesk_select_color_scheme(1));
  // The runs were coloured with "default"; text after the switch is "bright" on screen.
  EXPECT_EQ(read_file(save(vesk_log_format_html)), read_file(data_file("log_export_expected.html")));
}

TEST(LogExportClasses, ColourCodeAndStyleChooseTheClass) {
  struct row {
    int code, style;
    const char *name;
  } rows[] = {
      {0, 0, "white"},        {0x37, 0, "white"},     {0, 4, "bwhite"},       {0x37, 8, "dwhite"},
      {0x31, 4, "bred"},      {0x31, 8, "dred"},      {0x32, 0, "green"},     {0x33, 4, "byellow"},
      {0x34, 2, "blue"},      {0x35, 16, "purple"},   {0x36, 8, "dcyan"},     {0x36, 12, "cyan"},
  };
  for (const row &r : rows)
    EXPECT_STREQ(render_get_html_color(r.code, r.style), r.name) << r.code << " " << r.style;
  scoped_debug_log log(2);
  EXPECT_STREQ(render_get_html_color(0x38, 4), "bogus");
  EXPECT_TRUE(log.contains("error in render_get_html_color() - bad color '56'?\n"));
}

TEST_F(LogExport, ALongRunIsWrittenWholeInBothFormats) {
  // 70 KB in one colour: one run, far longer than any fixed text.
  std::string run;
  while (run.size() < 70000)
    run += "the troll swings at you & misses " + std::to_string(run.size()) + "\n";
  feed("\x1b[32m" + run + "\x1b[0m");
  std::string text = read_file(save(vesk_log_format_text));
  EXPECT_EQ(text, run);
  std::string html = read_file(save(vesk_log_format_html));
  std::string escaped;
  for (char c : run)
    escaped += c == '&' ? std::string("&amp;") : std::string(1, c);
  EXPECT_NE(html.find("<span class=\"green\">" + escaped + "</span>"), std::string::npos);
}

TEST_F(LogExport, TheChosenFormatDecidesAndTheOutcomeIsReported) {
  fill_fixture();
  struct row {
    std::string path;
    vesk_log_format format;
    vesk_log_outcome outcome;
    const char *message;
  } rows[] = {
      // Plain text chosen with a name ending in ".html": plain text it is.
      {dir + "/chosen.html", vesk_log_format_text, vesk_log_saved, "\n\nPlain text log saved to file '%s'.\n\n"},
      {dir + "/chosen.txt", vesk_log_format_html, vesk_log_saved, "\n\nHTML log saved to file '%s'.\n\n"},
      {dir + "/no/such/folder.txt", vesk_log_format_text, vesk_log_open_failed,
       "\n\nError - unable to open file '%s'.\nLogfile was not saved!\n\n"},
      // A device that takes nothing: the write fails, and the player is told so.
      {"/dev/full", vesk_log_format_html, vesk_log_write_failed,
       "\n\nError - unable to write the whole log to file '%s'.\nLogfile was not saved completely!\n\n"},
  };
  for (const row &r : rows) {
    vesk_log_outcome outcome = vesk_save_log(ansi, r.path.c_str(), r.format);
    EXPECT_EQ(outcome, r.outcome) << r.path;
    vesk_fixed_text message;
    vesk_log_save_message(outcome, r.path.c_str(), r.format, message);
    char expected[512];
    std::snprintf(expected, sizeof expected, r.message, r.path.c_str());
    EXPECT_STREQ(message.c_str(), expected);
  }
  std::string saved = read_file(dir + "/chosen.html");
  EXPECT_EQ(saved, read_file(data_file("log_export_expected.txt")));
  std::string html = read_file(dir + "/chosen.txt");
  EXPECT_EQ(html.rfind("<!DOCTYPE HTML PUBLIC", 0), 0u);
}

TEST_F(LogExport, AFullDiskLeavesAnOlderFileWholeAndNoNewFile) {
  if (geteuid() != 0)
    GTEST_SKIP() << "mounting a small tmpfs needs root";
  // A mount namespace of this process's own: nobody else sees the small disk.
  if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    GTEST_SKIP() << "no mount namespace here: " << std::strerror(errno);
  std::string disk = dir + "/disk";
  ASSERT_EQ(mkdir(disk.c_str(), 0700), 0);
  ASSERT_EQ(mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k"), 0);
  const std::string kept = disk + "/kept.html", older = "<html>an older log the player kept</html>\n";
  std::ofstream(kept) << older;
  // 200 KB of scrollback, three times what the disk holds.
  std::string lines;
  while (lines.size() < 200000)
    lines += "the troll swings at you and misses " + std::to_string(lines.size()) + "\r\n";
  feed(lines);
  struct row {
    std::string name;
    vesk_log_format format;
  } rows[] = {
      {"kept.html", vesk_log_format_html}, {"kept.html", vesk_log_format_text}, {"new.txt", vesk_log_format_text}};
  for (const row &r : rows) {
    SCOPED_TRACE(r.name);
    std::string path = disk + "/" + r.name;
    vesk_log_outcome outcome = vesk_save_log(ansi, path.c_str(), r.format);
    EXPECT_EQ(outcome, vesk_log_not_saved);
    EXPECT_TRUE(read_file(kept) == older) << "the older file was changed";
    EXPECT_EQ(names_in(disk), std::set<std::string>{"kept.html"}) << "no new file and no temporary left";
    vesk_fixed_text message;
    vesk_log_save_message(outcome, path.c_str(), r.format, message);
    EXPECT_EQ(std::string(message.c_str()), "\n\nError - unable to write the whole log to file '" + path +
                                                 "'.\nLogfile was not saved; a file of that name is as it was.\n\n");
  }
  EXPECT_EQ(umount2(disk.c_str(), MNT_DETACH), 0);
}

TEST_F(LogExport, AReplacedFileKeepsItsPermissionsItsLinksAndItsKind) {
  feed("a short log\r\n");
  const std::string target = dir + "/target.txt", link = dir + "/link.txt";
  std::ofstream(target) << "old";
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  mode_t saved_umask = umask(022);
  struct row {
    std::string path;
    int mode;
  } rows[] = {
      {target, 0640},           // a replaced file keeps its own
      {link, 0640},             // through a link the file it names is replaced
      {dir + "/new.txt", 0644}, // a new one gets what the umask leaves of 0666
  };
  for (const row &r : rows) {
    EXPECT_EQ(vesk_save_log(ansi, r.path.c_str(), vesk_log_format_text), vesk_log_saved) << r.path;
    EXPECT_EQ(read_file(r.path), "a short log\n") << r.path;
    EXPECT_EQ(mode_of(r.path), r.mode) << r.path;
  }
  umask(saved_umask);
  struct stat st;
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(names_in(dir), (std::set<std::string>{"target.txt", "link.txt", "new.txt"}));
  // A device is written as it is, never replaced by a file.
  EXPECT_EQ(vesk_save_log(ansi, "/dev/full", vesk_log_format_text), vesk_log_write_failed);
  ASSERT_EQ(stat("/dev/full", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}
