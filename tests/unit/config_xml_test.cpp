// Tests of the settings XML reader and writer and of fget_line: reading edge cases, messages and
// their categories, exact writer output, round trips in memory and through a file xmllint accepts.
#include "config/xml_reader.h"
#include "config/xml_writer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "support/log.h"

namespace {

// mkdtemp replaces the trailing XXXXXX of the writable array in place and creates the directory.
// On failure it returns null, which becomes an empty string, so each caller asserts the result is
// non-empty before using it.
std::string make_temp_dir() {
  char pattern[] = "/tmp/config_xml_test.XXXXXX";
  const char *dir = mkdtemp(pattern);
  return dir ? dir : "";
}

// The empty check keeps a failed make_temp_dir from reaching the shell. The path is wrapped in
// single quotes so the shell takes it as one word.
void remove_dir(const std::string &dir) {
  if (!dir.empty())
    std::system(("rm -rf '" + dir + "'").c_str());
}

// Shared by every test. The global environment sets it once, and each LogWatch rereads the file at
// this path.
std::string log_path;

// Points the debug log at a file of its own before any message is written.
class LogEnvironment : public ::testing::Environment {
public:
  // Runs once before any test. The order matters: the file name is set, then the level, then the
  // file is opened, so every later message lands in this file.
  void SetUp() override {
    dir = make_temp_dir();
    ASSERT_FALSE(dir.empty());
    log_path = dir + "/quorveth_log.txt";
    ASSERT_TRUE(vesk_client_set_debug_logfile_name(log_path.c_str()));
    vesk_debug_level = 3;
    // Opened now, so that its own opening line is not taken for a message of a test.
    ASSERT_TRUE(vesk_client_try_open_debug_logfile());
  }
  // Runs after all tests and deletes the directory along with the log inside it.
  void TearDown() override { remove_dir(dir); }
  std::string dir;
};

::testing::Environment *const log_environment = ::testing::AddGlobalTestEnvironment(new LogEnvironment);

// Binary mode, so the reader and writer bytes (tabs, high bytes, CRs) come back exactly as
// written.
std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// What the log gained since the watch was made.
struct LogWatch {
  // The log size when the watch is made. For example, if the log held 120 bytes then and 170 now,
  // text() returns only the last 50. That way each check sees only the messages of its own scope.
  size_t start = read_file(log_path).size();
  std::string text() const { return read_file(log_path).substr(start); }
};

// A test that expects silence fails on either word anywhere in the captured text, whether it came
// from the reader, the writer or fget_line.
bool has_problem(const std::string &log) {
  return log.find("Warning") != std::string::npos || log.find("Error") != std::string::npos;
}

// ---------------------------------------------------------------------------------------------
// Reader: a small script of operations over one input.
//   t read_tag, d read_data (text), c read_data into 4 bytes, i read_data (int), s skip_data.

std::string run_script(vesk_xml_reader &reader, const std::string &script) {
  // Builds one space-separated token per operation. String reads give "1:text" or a bare "0";
  // integer reads always show both the result and the variable.
  std::string out;
  for (char op : script) {
    if (!out.empty())
      out += ' ';
    // Both are reset for every operation. A failed integer read that leaves -99 shows the reader
    // did not touch the variable, as in "0:-99".
    char text[1000] = "untouched";
    int number = -99;
    switch (op) {
    case 't':
      out += reader.read_tag(text, sizeof text) ? "1:" + std::string(text) : "0";
      break;
    case 'd':
      out += reader.read_data(text, sizeof text) ? "1:" + std::string(text) : "0";
      break;
    case 'c':
      // A capacity of 4 holds at most 3 characters plus the terminator, so "abcdefg" reads back as
      // "abc".
      out += reader.read_data(text, 4) ? "1:" + std::string(text) : "0";
      break;
    case 'i': {
      int r = reader.read_data(&number);
      out += std::to_string(r) + ":" + std::to_string(number);
      break;
    }
    case 's':
      // skip_data has no result to show, so only its place in the sequence is recorded.
      reader.skip_data();
      out += "s";
      break;
    }
  }
  return out;
}

// Follows the linked entries from stack_top through next to count the tags the reader still holds
// open.
int stack_depth(const vesk_xml_reader &reader) {
  int n = 0;
  for (const vesk_xml_stack_entry *e = reader.stack_top; e; e = e->next)
    n++;
  return n;
}

// One reader scenario: input bytes, an operation script, the expected tokens, and how many tags
// remain open afterwards.
struct ReaderCase {
  const char *name;
  std::string input;
  const char *script;
  const char *results;
  int depth_after;
  // A log line expected (warnings of the reader without their common start); "" means no
  // warning or error at all.
  const char *message;
};

// Lets gtest print a failing case by its name rather than dumping the struct's raw bytes.
void PrintTo(const ReaderCase &c, std::ostream *os) { *os << c.name; }

// Prefix that the table's warning messages leave out. Error lines are written in full and keep
// their own start.
const std::string W = "Warning in vesk_xml_reader::";

// Example from the mismatched-tag row: "ttitt" opens a and b and reads 1. The next read_tag meets
// </c>, pops a with a warning and returns 0. The last read_tag opens d, leaving one entry open.
const std::vector<ReaderCase> reader_cases = {
    {"empty value", "<name></name>", "td", "1:name 1:", 0, ""},
    {"entity scan resumes after entity", "<v>&amp;lt;</v>", "td", "1:v 1:&lt;", 0, ""},
    {"all three entities", "<v>&lt;&gt;&amp;\"'</v>", "td", "1:v 1:<>&\"'", 0, ""},
    {"unknown entity kept", "<v>a&b</v>", "td", "1:v 1:a&b", 0, "compact_string(), unknown '&' conversion found?"},
    {"tab fails silently, closing tag untouched", "<v>a\tb</v>", "td", "1:v 0", 1, ""},
    {"high byte fails silently", "<v>caf\xe9</v>", "td", "1:v 0", 1, ""},
    {"NUL byte fails silently", std::string("<v>a\0b</v>", 10), "td", "1:v 0", 1, ""},
    {"attributes are part of the tag", "<x a=\"1\">v</x>", "td", "1:x a=\"1\" 1:v", 0,
     "pop_stack_entry() - popped tag 'x' did not match expected tag 'x a=\"1\"'."},
    {"mismatched closing tag still pops", "<a><b>1</b></c><d>", "ttitt", "1:a 1:b 1:1 0 1:d", 1,
     "pop_stack_entry() - popped tag 'c' did not match expected tag 'a'."},
    {"end of input inside value", "<v>abc", "td", "1:v 0", 1,
     "read_block(), file corruption - got EOF before trailing bracket."},
    {"end of input inside tag", "<abc", "t", "0", 0,
     "read_block(), file corruption - got EOF before trailing bracket."},
    {"tag ended by open bracket", "<a<b>", "tt", "1:a 0", 1, "read_block(), got second open bracket?"},
    {"value ended by closing bracket", "<v>a>b</v>", "td", "1:v 1:a", 0, "read_block(), got second closing bracket?"},
    {"long value cut, closing tag still found", "<v>abcdefg</v>", "tc", "1:v 1:abc", 0, ""},
    {"entities in tags", "<a&amp;b>x</a&amp;b>", "td", "1:a&b 1:x", 0, ""},
    {"loop ends at enclosing closing tag", "<a>\n  <b>1</b>\n</a>\n", "ttitt", "1:a 1:b 1:1 0 0", 0, ""},
    {"closing bracket between tags", "<a>1</a> > <b>2</b>", "titi", "1:a 1:1 1:b 1:2", 0,
     "skip_chunk(), got closing bracket?"},
    {"int", "<n>42</n>", "ti", "1:n 1:42", 0, ""},
    {"negative int", "<n>-7</n>", "ti", "1:n 1:-7", 0, ""},
    {"plus sign", "<n>+5</n>", "ti", "1:n 1:5", 0, ""},
    {"number then junk", "<n>12abc</n>", "ti", "1:n 1:12", 0, ""},
    {"too large saturates", "<n>99999999999</n>", "ti", "1:n 1:2147483647", 0, ""},
    {"too small saturates", "<n>-99999999999</n>", "ti", "1:n 1:-2147483648", 0, ""},
    {"non-number keeps value, closing read", "<n>abc</n><m>3</m>", "titi", "1:n 0:-99 1:m 1:3", 0,
     "read_data(int) - got non-number'abc'."},
    {"minus without digit", "<n>-x</n>", "ti", "1:n 0:-99", 0, "read_data(int) - got non-number'-x'."},
    {"empty number", "<n></n>", "ti", "1:n 0:-99", 0, "read_data(int) - got non-number''."},
    {"bad number block leaves stack", "<n>1\t</n>", "ti", "1:n 0:-99", 1, ""},
    {"stray closing tag at outermost level", "</zz>\n<a>1</a>", "tti", "0 1:a 1:1", 0,
     "pop_stack_entry() - got closing tag 'zz' with no open tag."},
    {"value read with nothing open", "5</a><b>6</b>", "iti", "1:5 1:b 1:6", 0,
     "pop_stack_entry() - got closing tag 'a' with no open tag."},
    {"skip with nothing open reads nothing", "<a>1</a>", "sti", "s 1:a 1:1", 0,
     "Error in vesk_xml_reader::skip_data() - you must read at least the opening tag before skipping data."},
    {"skip nested with comment", "<a><!-- note --><b><c>x</c></b><d>y</d></a><z>9</z>", "tsti", "1:a s 1:z 1:9", 0, ""},
    {"skip leaf", "<a>text &amp; more</a><z>9</z>", "tsti", "1:a s 1:z 1:9", 0, ""},
    {"skip to end of input", "<a><b>1</b>", "ts", "1:a s", 1, "skip_data() - unable to read chunk?"},
    {"skip into a bad tag", "<a><b\t>", "ts", "1:a s", 1, "skip_data() - unable to read block?"},
};

class ReaderTable : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(ReaderTable, Script) {
  const ReaderCase &c = GetParam();
  LogWatch log;
  // Each case gets a fresh reader over its own input, so no stack or position carries over between
  // rows.
  vesk_xml_string_reader reader(c.input);
  EXPECT_EQ(run_script(reader, c.script), c.results);
  EXPECT_EQ(stack_depth(reader), c.depth_after);
  std::string text = log.text();
  // The newline ensures the expectation matches a whole message ending, not just a prefix of a
  // longer line.
  std::string line = std::string(c.message) + "\n";
  // Only messages that do not begin with "Error " get the reader warning prefix.
  if (line.compare(0, 6, "Error ") != 0)
    line = W + line;
  // A non-empty message must appear somewhere in the new log. An empty one means no warning or
  // error may appear at all.
  if (*c.message)
    EXPECT_NE(text.find(line), std::string::npos) << text;
  else
    EXPECT_FALSE(has_problem(text)) << text;
}

// gtest names may hold only letters, digits and underscores, so every other byte becomes '_'. For
// example, "tab fails silently, closing tag untouched" becomes
// "tab_fails_silently__closing_tag_untouched".
INSTANTIATE_TEST_SUITE_P(Cases, ReaderTable, ::testing::ValuesIn(reader_cases),
                         [](const ::testing::TestParamInfo<ReaderCase> &info) {
                           std::string n;
                           for (const char *p = info.param.name; *p; p++)
                             n += isalnum((unsigned char)*p) ? *p : '_';
                           return n;
                         });

// ---------------------------------------------------------------------------------------------
// Nesting depth: 64 levels are read, a 65th makes the input damaged and ends the reading there.

std::string repeat(const std::string &s, int n) {
  std::string out;
  for (int i = 0; i < n; i++)
    out += s;
  return out;
}

// Walks as the settings loaders do: <v> and <z> hold numbers, other elements are entered (or
// passed over with skip_data when skip is set).
void walk(vesk_xml_reader &reader, bool skip, int &tags, std::string &values) {
  char tag[100];
  while (reader.read_tag(tag, sizeof tag)) {
    tags++;
    int value = 0;
    // strcmp returns 0 on equality, hence the negations.
    if (!std::strcmp(tag, "v") || !std::strcmp(tag, "z")) {
      if (reader.read_data(&value))
        values += std::to_string(value);
    } else if (skip) {
      reader.skip_data();
    } else {
      walk(reader, skip, tags, values);
    }
  }
}

TEST(XmlDepth, SixtyFourLevelsAreReadDeeperIsADamagedFile) {
  // The exact single line the damaged rows must produce. It is compared whole, so a repeated
  // warning also fails.
  const std::string deep_warning =
      W + "push_stack_entry() - tags nested deeper than 64, file corruption - reading no further.\n";
  struct row {
    const char *what;
    std::string input;
    bool skip;
    int tags;
    const char *values;
    bool damaged;
  } rows[] = {
      {"64 levels entered", repeat("<a>", 63) + "<v>7</v>" + repeat("</a>", 63) + "<z>9</z>", false, 65, "79", false},
      {"64 levels passed over", repeat("<a>", 64) + repeat("</a>", 64) + "<z>9</z>", true, 2, "9", false},
      {"65 levels entered", repeat("<a>", 64) + "<v>7</v>" + repeat("</a>", 64) + "<z>9</z>", false, 64, "", true},
      {"65 levels passed over", repeat("<a>", 65) + repeat("</a>", 65) + "<z>9</z>", true, 1, "", true},
      // What cost 3.5 GB and seconds: every level an entry of over 1 KB until the end of the file.
      {"100000 levels passed over", repeat("<a>", 100000) + "<z>9</z>", true, 1, "", true},
  };
  // Each row uses its own watch and reader, so the exact-log comparison covers only that row.
  for (const row &r : rows) {
    SCOPED_TRACE(r.what);
    LogWatch log;
    vesk_xml_string_reader reader(r.input);
    int tags = 0;
    std::string values;
    walk(reader, r.skip, tags, values);
    EXPECT_EQ(tags, r.tags);
    EXPECT_EQ(values, r.values);
    EXPECT_EQ(reader.is_damaged(), r.damaged);
    // Whether or not the input was damaged, the stack never holds more entries than max_depth.
    EXPECT_LE(stack_depth(reader), vesk_xml_reader::max_depth);
    if (r.damaged) {
      // Past the damage nothing more is read: not the rest of the levels, not what follows them.
      size_t stopped_at = reader.position;
      // Each "<a>" is 3 bytes, so 195 bytes bounds the reading to roughly the first 65 opening
      // tags, far short of the input's length.
      EXPECT_LE(stopped_at, 65 * 3u);
      // Once damaged, a tag read fails, an int read leaves -99 and a skip does nothing. The
      // unchanged position shows no further bytes were consumed.
      EXPECT_EQ(run_script(reader, "tis"), "0 0:-99 s");
      EXPECT_EQ(reader.position, stopped_at);
      EXPECT_EQ(log.text(), deep_warning);
    } else {
      EXPECT_FALSE(has_problem(log.text())) << log.text();
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Declaration lines.

struct HeaderCase {
  // result is the expected return of check_xml_header_string. message is the tail expected after
  // the common prefix.
  const char *line;
  int result;
  const char *message; // tail after "...check_xml_header_string(), "; "" for none
};

// The rows define the accepted form. "<?XML" is accepted but "Version" is not, and both version
// and encoding are required in either order. Tabs and spaces may surround '=', and the third row
// passes with no closing "?>".
const std::vector<HeaderCase> header_cases = {
    {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", 1, ""},
    {"<?XML encoding=\"x\" version=\"y\" ?>", 1, ""},
    {"<?xml\tversion = \"1\"   encoding =\t\"2\"", 1, ""},
    {"<?xml version=\"1.0\"?>", 0, "didn't get encoding."},
    {"<?xml encoding=\"x\"?>", 0, "didn't get version."},
    {"<?xml", 0, "didn't get either version or encoding."},
    {"<?xml   ", 0, "didn't get either version or encoding."},
    {"", 0, "missing opening '<?xml' tag."},
    {"<xml version=\"1.0\" encoding=\"x\"?>", 0, "missing opening '<?xml' tag."},
    {"<?xmlversion=\"1.0\" encoding=\"x\"?>", 0, "missing opening '<?xml' tag."},
    {"<?xml ?>", 0, "unknown tag found."},
    {"<?xml version=\"1.0\" standalone=\"yes\"?>", 0, "unknown tag found."},
    {"<?xml Version=\"1.0\" encoding=\"x\"?>", 0, "unknown tag found."},
    {"<?xml version \"1.0\" encoding=\"x\"?>", 0, "'version' tag found, but no version."},
    {"<?xml version=1.0 encoding=\"x\"?>", 0, "'version' tag found, but no opening version quote."},
    {"<?xml version=\"1.0 encoding=x?>", 0, "'version' tag found, but no closing version quote."},
    {"<?xml encoding\"x\" version=\"1\"?>", 0, "'encoding' tag found, but no encoding."},
    {"<?xml encoding=x version=\"1\"?>", 0, "'encoding' tag found, but no opening encoding quote."},
    {"<?xml version=\"1\" encoding=\"x", 0, "'encoding' tag found, but no closing encoding quote."},
};

// A watch per line, so each row's message is looked for only in what that row logged.
TEST(XmlHeader, CheckHeaderStringTable) {
  for (const HeaderCase &c : header_cases) {
    LogWatch log;
    EXPECT_EQ(vesk_xml_reader::check_xml_header_string(c.line), c.result) << c.line;
    std::string text = log.text();
    if (*c.message)
      EXPECT_NE(text.find(W + "check_xml_header_string(), " + c.message + "\n"), std::string::npos)
          << c.line << "\n" << text;
    else
      EXPECT_FALSE(has_problem(text)) << c.line << "\n" << text;
  }
}

// ---------------------------------------------------------------------------------------------
// Writer.

TEST(XmlWriter, ExactOutputOfSmallDocument) {
  LogWatch log;
  vesk_xml_string_writer w;
  // 44 is the declaration's 43 characters plus its newline. The same line read back by fget_line
  // also returns 44.
  EXPECT_EQ(w.write_xml_header(), 44);
  // A second argument of 1 breaks the line after the opening tag and indents the children two
  // spaces per level, while 0 keeps the value and closing tag on the same line, as the expected
  // text shows.
  w.write_tag("a", 1, nullptr);
  w.write_tag("b", 0, nullptr);
  w.write_string("1");
  w.end_tag(nullptr, 0);
  w.write_tag("c", 1, nullptr);
  // The attribute text goes out as given ("<v>" unescaped). The value escapes <, > and & but
  // leaves quotes and the 0xe9 byte as they are, and the tag name "e&f" is escaped too.
  w.write_tag("d", 0, "k=\"<v>\"");
  w.write_string("x<y>&\"z\xe9");
  w.end_tag("d", 0);
  w.write_tag("e&f", 0, nullptr);
  w.write_string("");
  w.end_tag(nullptr, 0);
  w.end_tag(nullptr, 1);
  w.end_tag(nullptr, 1);
  // Adds the final empty line of the expected text.
  w.write_newline();
  EXPECT_EQ(w.text, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                    "<a>\n"
                    "  <b>1</b>\n"
                    "  <c>\n"
                    "    <d k=\"<v>\">x&lt;y&gt;&amp;\"z\xe9</d>\n"
                    "    <e&amp;f></e&amp;f>\n"
                    "  </c>\n"
                    "</a>\n"
                    "\n");
  // After balanced tags, the depth is back to zero and no stack entry remains.
  EXPECT_EQ(w.depth, 0);
  EXPECT_EQ(w.stack_top, nullptr);
  EXPECT_FALSE(has_problem(log.text())) << log.text();
}

struct WriterCase {
  const char *name;
  std::function<void(vesk_xml_writer &)> action;
  std::string output;
  const char *message; // whole log line (without the line end log_message adds)
};

// A 1200-character name is cut to 999 characters, and the closing tag repeats the cut name rather
// than the original.
TEST(XmlWriter, MisuseTable) {
  const std::string long_tag(1200, 't');
  const std::string cut_tag(999, 't');
  const std::vector<WriterCase> cases = {
      {"closing more than opened",
       [](vesk_xml_writer &w) {
         // The extra end_tag writes a placeholder closing tag and logs an error. The writer then
         // keeps nesting correctly for x and y, and its depth does not stay below zero.
         w.write_tag("a", 0, nullptr);
         w.end_tag(nullptr, 0);
         w.end_tag(nullptr, 1);
         w.write_tag("x", 1, nullptr);
         w.write_tag("y", 0, nullptr);
         w.end_tag(nullptr, 0);
         w.end_tag(nullptr, 1);
       },
       "<a></a>\n</_BOGUS_ENDING_TAG_>\n<x>\n  <y></y>\n</x>\n", "Error in vesk_xml_writer::end_tag(), tag stack empty.\n"},
      {"wrong expected tag still closes the open one",
       [](vesk_xml_writer &w) {
         // Closing with the wrong expected name only warns; the tag actually open, a, is still
         // closed.
         w.write_tag("a", 0, nullptr);
         w.end_tag("b", 0);
       },
       "<a></a>\n", "Warning in vesk_xml_writer::end_tag(), tried to close wrong tag.\n"},
      {"NULL tag writes and pushes nothing",
       [](vesk_xml_writer &w) {
         // The NULL tag adds nothing to the stack, so the next end_tag closes a and depth ends at
         // 0.
         w.write_tag(nullptr, 1, nullptr);
         w.write_tag("a", 0, nullptr);
         w.end_tag(nullptr, 0);
       },
       "<a></a>\n", "Error in vesk_xml_writer::write_tag(), NULL tag.\n"},
      {"NULL value",
       [](vesk_xml_writer &w) {
         w.write_tag("a", 0, nullptr);
         w.write_string(nullptr);
         w.end_tag(nullptr, 0);
       },
       "<a></a>\n", "Error in vesk_xml_writer::write_string(), NULL data.\n"},
      {"long tag opens and closes with the same cut name",
       [&](vesk_xml_writer &w) {
         w.write_tag(long_tag.c_str(), 0, nullptr);
         w.end_tag(nullptr, 0);
       },
       "<" + cut_tag + "></" + cut_tag + ">\n", ""},
  };
  for (const WriterCase &c : cases) {
    LogWatch log;
    vesk_xml_string_writer w;
    c.action(w);
    EXPECT_EQ(w.text, c.output) << c.name;
    // Every misuse, including over-closing, must leave the depth at 0.
    EXPECT_EQ(w.depth, 0) << c.name;
    std::string text = log.text();
    if (*c.message)
      EXPECT_NE(text.find(std::string(c.message) + "\n"), std::string::npos) << c.name << "\n" << text;
    else
      EXPECT_FALSE(has_problem(text)) << c.name << "\n" << text;
  }
}

// ---------------------------------------------------------------------------------------------
// Round trips: a tree written, then walked back with the reader.

struct Node {
  // kind decides which field write_node and expect_children use: value for text, integer for
  // number, children for container.
  enum Kind { text, number, container } kind;
  std::string name;
  std::string value;
  int integer = 0;
  std::vector<Node> children;
};

Node leaf(const std::string &name, const std::string &value) { return Node{Node::text, name, value, 0, {}}; }
Node num(const std::string &name, int value) { return Node{Node::number, name, "", value, {}}; }
Node box(const std::string &name, std::vector<Node> children) {
  return Node{Node::container, name, "", 0, std::move(children)};
}

// Every printable ASCII byte, so every byte the writer may emit in a value is read back.
std::string all_printable() {
  std::string s;
  for (int c = 0x20; c <= 0x7e; c++)
    s += (char)c;
  return s;
}

// With xml_names the tag names are valid XML names, for the file xmllint checks.
Node sample_tree(bool xml_names) {
  return box("settings",
             {leaf("all", all_printable()),
              leaf("empty", ""),
              leaf(xml_names ? "entities" : "tag<with>&odd \"chars\"", "&lt;&amp;&gt; <<>>&& \"q\" 'a'"),
              leaf("blanks", "  leading and trailing  "),
              box("outer",
                  {num("min", INT_MIN), num("max", INT_MAX), num("zero", 0),
                   box("inner", {leaf("deep", "<deep>"), box("empty_box", {}), num("minus", -1)}),
                   leaf("after_inner", "ok")}),
              num("last", 42)});
}

// Leaves are written inline with their value. Containers open with line breaks and close by their
// own name, so each end_tag also checks that it closes the expected tag.
void write_node(vesk_xml_writer &w, const Node &n) {
  switch (n.kind) {
  case Node::text:
    w.write_tag(n.name.c_str(), 0, nullptr);
    w.write_string(n.value.c_str());
    w.end_tag(nullptr, 0);
    break;
  case Node::number: {
    // 20 bytes is enough for any int. INT_MIN prints as 11 characters plus the terminator.
    char digits[20];
    std::snprintf(digits, sizeof digits, "%d", n.integer);
    w.write_tag(n.name.c_str(), 0, nullptr);
    w.write_string(digits);
    w.end_tag(nullptr, 0);
    break;
  }
  case Node::container:
    w.write_tag(n.name.c_str(), 1, nullptr);
    for (const Node &c : n.children)
      write_node(w, c);
    w.end_tag(n.name.c_str(), 1);
    break;
  }
}

// Reads the children of the element just opened (or the top level) and its closing tag.
void expect_children(vesk_xml_reader &r, const std::vector<Node> &children, const std::string &path) {
  char tag[10000];
  for (const Node &n : children) {
    ASSERT_EQ(r.read_tag(tag, sizeof tag), 1) << path << "/" << n.name;
    ASSERT_EQ(std::string(tag), n.name) << path;
    std::string here = path + "/" + n.name;
    switch (n.kind) {
    case Node::text: {
      // 1000 bytes easily holds the longest value, the 95 printable bytes.
      char value[1000];
      ASSERT_EQ(r.read_data(value, sizeof value), 1) << here;
      EXPECT_EQ(std::string(value), n.value) << here;
      break;
    }
    case Node::number: {
      // Preset to a number not in the tree, so a read that leaves the variable untouched cannot
      // pass by chance.
      int value = 12345;
      ASSERT_EQ(r.read_data(&value), 1) << here;
      EXPECT_EQ(value, n.integer) << here;
      break;
    }
    case Node::container:
      expect_children(r, n.children, here);
      break;
    }
  }
  EXPECT_EQ(r.read_tag(tag, sizeof tag), 0) << path << " has more children than written";
}

TEST(XmlRoundTrip, InMemory) {
  LogWatch log;
  Node tree = sample_tree(false);
  vesk_xml_string_writer w;
  write_node(w, tree);
  vesk_xml_string_reader r(w.text);
  // The root is passed as the only top-level child, so its closing tag and the end of input are
  // both checked.
  expect_children(r, {tree}, "");
  // No entry may remain once every closing tag has been read.
  EXPECT_EQ(r.stack_top, nullptr);
  EXPECT_FALSE(has_problem(log.text())) << log.text() << "\n" << w.text;
}

TEST(XmlRoundTrip, FileAcceptedByXmllint) {
  std::string dir = make_temp_dir();
  ASSERT_FALSE(dir.empty());
  std::string path = dir + "/quorveth.cfg";
  Node tree = sample_tree(true);
  LogWatch log;

  // The inner scope ends the writer before fclose, so it never outlives the handle it was given.
  FILE *out = std::fopen(path.c_str(), "w");
  ASSERT_NE(out, nullptr);
  {
    vesk_xml_file_writer w(out);
    EXPECT_GT(w.write_xml_header(), 0);
    write_node(w, tree);
  }
  std::fclose(out);

  std::string errors = dir + "/xmllint.txt";
  // system returns 0 only if xmllint exits normally with status 0. Its stderr goes to a file that
  // is printed on failure together with the written settings.
  int status = std::system(("/usr/bin/xmllint --noout '" + path + "' 2>'" + errors + "'").c_str());
  EXPECT_EQ(status, 0) << read_file(errors) << read_file(path);

  FILE *in = std::fopen(path.c_str(), "r");
  ASSERT_NE(in, nullptr);
  char line[10000];
  // Consumes the declaration line: 43 characters give 44. The reader below then starts at the
  // first element.
  EXPECT_EQ(fget_line(in, line, sizeof line), 44);
  EXPECT_EQ(vesk_xml_reader::check_xml_header_string(line), 1) << line;
  {
    vesk_xml_file_reader r(in);
    expect_children(r, {tree}, "");
    EXPECT_EQ(r.stack_top, nullptr);
  }
  // The reader leaves the handle to its owner.
  EXPECT_EQ(std::fgetc(in), EOF);
  std::fclose(in);
  EXPECT_FALSE(has_problem(log.text())) << log.text();
  // Only reached if no ASSERT above ended the test early.
  remove_dir(dir);
}

// ---------------------------------------------------------------------------------------------
// fget_line.

struct LineCase {
  const char *name;
  std::string bytes;
  int capacity;
  std::vector<std::pair<int, std::string>> lines; // result and text of each call, the last is 0
};

TEST(FgetLine, Table) {
  // Each result is the line length plus one ("ab" gives 3, an empty line gives 1) and 0 at end of
  // input. CR, LF and NUL each end a line, so CR LF yields an extra empty line. With capacity 4,
  // "abcdefgh" stores "abc", returns 4 and drops "defgh".
  const std::vector<LineCase> cases = {
      {"CR LF leaves an empty line", "ab\r\ncd", 100, {{3, "ab"}, {1, ""}, {3, "cd"}, {0, ""}}},
      {"LF", "ab\ncd\n", 100, {{3, "ab"}, {3, "cd"}, {0, ""}}},
      {"CR", "ab\rcd", 100, {{3, "ab"}, {3, "cd"}, {0, ""}}},
      {"NUL", std::string("ab\0cd", 5), 100, {{3, "ab"}, {3, "cd"}, {0, ""}}},
      {"empty lines", "\n\n", 100, {{1, ""}, {1, ""}, {0, ""}}},
      {"empty file", "", 100, {{0, ""}}},
      {"high bytes kept", "caf\xe9\n", 100, {{5, "caf\xe9"}, {0, ""}}},
      {"overflow cut, rest dropped", "abcdefgh\nxy", 4, {{4, "abc"}, {3, "xy"}, {0, ""}}},
  };
  for (const LineCase &c : cases) {
    // A local copy, because fmemopen needs a writable buffer and the table string is const.
    std::string bytes = c.bytes;
    // An empty read-only memory file cannot be made; an empty read-write one can.
    FILE *f = bytes.empty() ? fmemopen(nullptr, 1, "w+") : fmemopen(&bytes[0], bytes.size(), "r");
    ASSERT_NE(f, nullptr) << c.name;
    std::vector<char> dest((size_t)c.capacity);
    for (const auto &expected : c.lines) {
      EXPECT_EQ(fget_line(f, dest.data(), c.capacity), expected.first) << c.name;
      // Text is checked only for lines actually read. At end of input, the table's empty string is
      // not compared.
      if (expected.first) {
        EXPECT_EQ(std::string(dest.data()), expected.second) << c.name;
      }
    }
    std::fclose(f);
  }
}

TEST(FgetLine, OverflowIsReportedWithTheStoredText) {
  std::string bytes = "abcdefgh\nxy\n";
  FILE *f = fmemopen(&bytes[0], bytes.size(), "r");
  ASSERT_NE(f, nullptr);
  char dest[4];
  LogWatch log;
  // A result equal to the capacity marks the cut line.
  EXPECT_EQ(fget_line(f, dest, sizeof dest), 4);
  EXPECT_EQ(log.text(), "Warning in fget_line(), string overflow.  String was:\nabc\n");
  // The following line fits, so it must log nothing. The warning is tied to the overflow, not
  // repeated.
  LogWatch quiet;
  EXPECT_EQ(fget_line(f, dest, sizeof dest), 3);
  EXPECT_EQ(quiet.text(), "");
  std::fclose(f);
}

// ---------------------------------------------------------------------------------------------
// Categories: a message shows only while its own category is not suppressed.

struct CategoryCase {
  // category is the single bit that the message's visibility should depend on.
  const char *message;
  int category;
  std::function<void()> action;
};

// Messages ending in "\n" are ones that carry their own newline, to which the log adds another.
TEST(XmlMessages, CarryTheirCategories) {
  const std::vector<CategoryCase> cases = {
      {"Error in vesk_xml_reader::read_block(), NULL dest?", 4,
       [] {
         vesk_xml_string_reader r("<a>");
         r.read_tag(nullptr, 10);
       }},
      {"Error in vesk_xml_reader::read_block(), dest is too small?", 4,
       [] {
         char d[4];
         vesk_xml_string_reader r("<a>");
         r.read_tag(d, 0);
       }},
      {"Warning in vesk_xml_reader::read_block(), file corruption - got EOF before trailing bracket.", 64,
       [] {
         char d[10];
         vesk_xml_string_reader r("<a");
         r.read_tag(d, sizeof d);
       }},
      {"Warning in vesk_xml_reader::check_xml_header_string(), unknown tag found.", 128,
       [] { vesk_xml_reader::check_xml_header_string("<?xml x"); }},
      {"Error in vesk_xml_reader::skip_data() - you must read at least the opening tag before skipping data.", 4,
       [] {
         // An empty reader with nothing opened triggers the skip_data error.
         vesk_xml_string_reader r("");
         r.skip_data();
       }},
      {"Error in vesk_xml_file_reader::vesk_xml_file_reader(), NULL file handle.", 1,
       [] {
         char d[10];
         vesk_xml_file_reader r(nullptr);
         // With no handle, the reader still answers read_tag, returning 0.
         EXPECT_EQ(r.read_tag(d, sizeof d), 0);
       }},
      {"Error in vesk_xml_file_writer::vesk_xml_file_writer(), NULL file handle.\n", 1,
       [] {
         vesk_xml_file_writer w(nullptr);
         EXPECT_EQ(w.write_xml_header(), 0);
       }},
      {"Error in vesk_xml_writer::end_tag(), tag stack empty.\n", 4,
       [] {
         vesk_xml_string_writer w;
         w.end_tag(nullptr, 0);
       }},
      {"Warning in vesk_xml_writer::end_tag(), tried to close wrong tag.\n", 64,
       [] {
         vesk_xml_string_writer w;
         w.write_tag("a", 0, nullptr);
         w.end_tag("b", 0);
       }},
      {"Warning in fget_line(), string overflow.  String was:", 2,
       [] {
         std::string bytes = "abcdef";
         FILE *f = fmemopen(&bytes[0], bytes.size(), "r");
         char d[3];
         fget_line(f, d, sizeof d);
         std::fclose(f);
       }},
  };
  // Saved so that the suppression mask is restored for the tests that follow.
  const int saved = vesk_suppressed_categories;
  for (const CategoryCase &c : cases) {
    std::string line = std::string(c.message) + "\n";
    // Every bit except the category is suppressed, so the message must show. In the second run
    // only the category is suppressed, so it must vanish. Together the two runs tie the message to
    // that bit.
    vesk_suppressed_categories = ~c.category;
    LogWatch shown;
    // Each action builds its own reader, writer or memory file, so running it twice gives the same
    // message both times.
    c.action();
    EXPECT_NE(shown.text().find(line), std::string::npos) << c.message;
    vesk_suppressed_categories = c.category;
    LogWatch hidden;
    c.action();
    EXPECT_EQ(hidden.text().find(line), std::string::npos) << c.message;
  }
  vesk_suppressed_categories = saved;
}

} // namespace
