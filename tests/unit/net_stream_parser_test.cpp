// Tests of the server stream parser: every state transition, its warnings in the debug log, and
// that any stream gives the same text and items however the reads cut it.
#include "net/stream_parser.h"

#include "support/log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// log_path is set by the environment's SetUp and read by clear_log and read_log. It is empty until
// the environment has run.
std::string log_path;

// One debug log file for the whole binary, emptied before each test that reads it.
class log_environment : public ::testing::Environment {
public:
  // mkdtemp replaces the XXXXXX in place, so dir must be a writable array. The log file is created
  // inside this private directory, and then the client's debug log is pointed at it and opened.
  void SetUp() override {
    char dir[] = "/tmp/net_stream_parser_test.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    directory = dir;
    log_path = directory + "/quorveth_log.txt";
    // If setting the name is refused, the debug log file is closed and the name is set once more.
    // A second refusal fails the set-up.
    if (!vesk_client_set_debug_logfile_name(log_path.c_str())) {
      vesk_client_debug_logfile_close();
      ASSERT_TRUE(vesk_client_set_debug_logfile_name(log_path.c_str()));
    }
    ASSERT_TRUE(vesk_client_try_open_debug_logfile());
  }
  // The log is closed before its file is unlinked. rmdir succeeds only if the directory is empty
  // afterwards.
  void TearDown() override {
    vesk_client_debug_logfile_close();
    unlink(log_path.c_str());
    rmdir(directory.c_str());
  }
  std::string directory;
};

// googletest takes ownership of the registered environment. The pointer is kept only so that the
// call runs during static initialisation.
const ::testing::Environment *const environment = ::testing::AddGlobalTestEnvironment(new log_environment);

// The file is truncated in place rather than removed, so the path stays the same file. An ASSERT
// in a void helper returns only from this helper, not from the calling test.
void clear_log() { ASSERT_EQ(truncate(log_path.c_str(), 0), 0); }

std::string read_log() {
  std::ifstream in(log_path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// item records a dispatched tagged item together with the length of the text delivered before it.
// For example, "x;tbclear;y" gives bclear at offset 1.
struct item {
  std::string name, data;
  size_t text_offset; // how much text preceded it
  bool operator==(const item &o) const {
    return name == o.name && data == o.data && text_offset == o.text_offset;
  }
};

// echo_change records an echo switch and the text length at that moment. For example,
// "ab\xff\xfe\x01" delivers "ab" and then "\n" before E0, giving offset 3.
struct echo_change {
  bool echo_on;
  size_t text_offset;
  bool operator==(const echo_change &o) const { return echo_on == o.echo_on && text_offset == o.text_offset; }
};

// What a stream amounts to, independent of run boundaries.
struct outcome {
  std::string text;
  std::vector<item> items;
  std::vector<echo_change> echoes;
  // Bells are only counted, because on_bell carries no position.
  int bells = 0;
};

// Records every event, both as a readable trace ("T[..]", "I[name|data]", "B", "E0"/"E1")
// and as an outcome, and checks the calling contract on the way.
class recorder : public vesk_stream_listener {
public:
  // A second begin without an end is recorded as a broken contract, but it is still counted.
  // chunks is what feed_in_pieces reports as the number of chunks.
  void on_chunk_begin() override {
    if (in_chunk)
      contract_broken = "chunk begun twice";
    in_chunk = true;
    chunks++;
  }
  void on_text(const char *text, int length) override {
    check_in_chunk();
    // A run must hold 1 to run_size bytes, and the byte just past it must be zero. This reads
    // text[length], so the parser's buffer has to provide that terminator.
    if (length < 1 || length > vesk_stream_parser::run_size)
      contract_broken = "run of length " + std::to_string(length);
    else if (text[length] != 0)
      contract_broken = "run not zero-terminated";
    trace += "T[" + std::string(text, (size_t)length) + "]";
    result.text.append(text, (size_t)length);
    runs.push_back(length);
  }
  void on_tagged_item(const char *name, const char *data, int length) override {
    check_in_chunk();
    // Payloads must be zero-terminated at length as well. The name is read as a C string, so it
    // must be terminated too.
    if (length < 0 || data[length] != 0)
      contract_broken = "bad payload termination";
    trace += "I[" + std::string(name) + "|" + std::string(data, (size_t)length) + "]";
    result.items.push_back({name, std::string(data, (size_t)length), result.text.size()});
  }
  void on_bell() override {
    check_in_chunk();
    trace += "B";
    result.bells++;
  }
  void on_echo(bool echo_on) override {
    check_in_chunk();
    trace += echo_on ? "E1" : "E0";
    result.echoes.push_back({echo_on, result.text.size()});
  }
  void on_chunk_end() override {
    // An end that arrives outside a chunk is reported through check_in_chunk as "event outside a
    // chunk".
    check_in_chunk();
    in_chunk = false;
  }

  void check_in_chunk() {
    // Each failed check overwrites contract_broken, so only the last violation is kept. Tests
    // compare it with "", so any violation fails.
    if (!in_chunk)
      contract_broken = "event outside a chunk";
  }

  // trace is compared exactly by the state and run tests, and EveryTransition clears it between
  // setup and input. runs keeps the length of each run.
  std::string trace;
  outcome result;
  std::vector<int> runs;
  int chunks = 0;
  bool in_chunk = false;
  std::string contract_broken;
};

void feed(vesk_stream_parser &parser, recorder &rec, const std::string &bytes) {
  // process_socket_data takes an int length, so the string size is cast.
  parser.process_socket_data(bytes.data(), (int)bytes.size(), rec);
}

std::string repeat(char c, int n) { return std::string((size_t)n, c); }

// Keeps the debug level of one test.
class debug_level_scope {
public:
  // The global vesk_debug_level is set for the scope and restored in the destructor. An ASSERT
  // that returns early therefore cannot leak one test's level into the next.
  explicit debug_level_scope(int level) : saved(vesk_debug_level) { vesk_debug_level = level; }
  ~debug_level_scope() { vesk_debug_level = saved; }
  int saved;
};

// ---------------------------------------------------------------------------------------------
// The state table: `setup` is fed as one chunk and must leave the parser in `from`; `input` is fed
// as the next chunk and must give `trace`, the warning text `log` and the state `to`.

struct transition {
  const char *what;
  std::string setup, input;
  // from and to are compared as plain ints with parser.parser_state.
  int from, to;
  std::string trace, log;
};

// W is the shared prefix of most warnings. The "does not match" warning reads "Warning
// vesk_mw::..." without "in", so rows expecting it spell it out in full.
const std::string W = "Warning in vesk_mw::process_socket_data(), ";

std::vector<transition> transitions() {
  // a63 is a name one character under the 64-character limit. a64 is exactly at the limit.
  // Sixty-three characters keep the parser in a name state, and the 64th ends the name and quotes
  // all 64 in the warning.
  const std::string a63 = repeat('a', 63), a64 = repeat('a', 64);
  return {
      {"text: IAC", "", "\xff", 1, 10, "", ""},
      {"text: BEL rings, is not shown", "", "\x07", 1, 1, "B", ""},
      {"text: semicolon", "", ";", 1, 20, "", ""},
      {"text: other byte", "", "a", 1, 1, "T[a]", ""},
      {"text: zero byte is text", "", std::string("\0", 1), 1, 1, std::string("T[\0]", 4), ""},
      {"telnet: WILL", "\xff", "\xfb", 10, 11, "", ""},
      {"telnet: WONT", "\xff", "\xfc", 10, 11, "", ""},
      {"telnet: DO", "\xff", "\xfd", 10, 11, "", ""},
      {"telnet: DONT", "\xff", "\xfe", 10, 11, "", ""},
      {"telnet: other command", "\xff", "\xf1", 10, 1, "", ""},
      {"telnet: IAC IAC", "\xff", "\xff", 10, 1, "", ""},
      {"option: DONT ECHO", "\xff\xfe", "\x01", 11, 1, "T[\n]E0", ""},
      {"option: DO ECHO", "\xff\xfd", "\x01", 11, 1, "E1", ""},
      {"option: WILL ECHO", "\xff\xfb", "\x01", 11, 1, "", ""},
      {"option: WONT ECHO", "\xff\xfc", "\x01", 11, 1, "", ""},
      {"option: DONT other", "\xff\xfe", "\x03", 11, 1, "", ""},
      {"option: DO other", "\xff\xfd", "\x03", 11, 1, "", ""},
      {"option: byte after other command is text", "\xff\xf1", "\x01", 1, 1, "T[\x01]", ""},
      {"escape: semicolon", ";", ";", 20, 1, "T[;]", ""},
      {"escape: t", ";", "t", 20, 30, "", ""},
      {"escape: s", ";", "s", 20, 21, "", ""},
      {"escape: e without start", ";", "e", 20, 22, "", W + "end tag '' without start tag.\n"},
      {"escape: e after item", ";sab;d;", "e", 20, 22, "", ""},
      {"escape: other byte", ";", "x", 20, 1, "T[;x]",
       W + "semicolon found?\nCurrent string data ->x<-\n"},
      {"start name: semicolon", ";sab", ";", 21, 23, "", ""},
      {"start name: empty name", ";s", ";", 21, 23, "", ""},
      {"start name: other", ";s", "a", 21, 21, "", ""},
      {"start name: 63rd character", ";s" + repeat('a', 62), "a", 21, 21, "", ""},
      {"start name: 64th character", ";s" + a63, "a", 21, 1, "", W + "qvs tag '" + a64 + "' too long?\n"},
      {"data: semicolon", ";sab;xyz", ";", 23, 20, "I[ab|xyz]", ""},
      {"data: empty", ";sab", ";;", 21, 20, "I[ab|]", ""},
      {"data: carriage return dropped", ";sab;x", "\r;", 23, 20, "I[ab|x]", ""},
      {"data: line feed kept", ";sab;x", "\n;", 23, 20, "I[ab|x\n]", ""},
      {"data: other", ";sab;", "x", 23, 23, "", ""},
      {"data: IAC and BEL are data", ";sab;", "\xff\x07;", 23, 20, "I[ab|\xff\x07]", ""},
      {"data: 14999th character", ";sab;" + repeat('x', 14998), "x;", 23, 20,
       "I[ab|" + repeat('x', 14999) + "]", ""},
      {"data: 15000th character", ";sab;" + repeat('x', 14999), "x", 23, 1, "",
       W + "tagged data was too long, discarding.\n"},
      {"end name: matching", ";sab;d;eab", ";", 22, 1, "", ""},
      {"end name: differing", ";sab;d;ecd", ";", 22, 1, "",
       "Warning vesk_mw::process_socket_data(), qve tag 'cd' does not match qvs tag 'ab'.\n"},
      {"end name: other", ";sab;d;e", "a", 22, 22, "", ""},
      {"end name: 64th character", ";sab;d;e" + a63, "a", 22, 1, "", W + "qve tag '" + a64 + "' too long?\n"},
      {"empty tag: semicolon", ";tab", ";", 30, 1, "I[ab|]", ""},
      {"empty tag: other", ";t", "a", 30, 30, "", ""},
      {"empty tag: 64th character", ";t" + a63, "a", 30, 1, "", W + "qvt tag '" + a64 + "' too long?\n"},
  };
}

// Each row gets a fresh parser. Its setup is fed as a chunk of its own, and the resulting state is
// asserted. The trace and the log are then cleared, so only the input's events and warnings are
// compared. Level 3 is set so that warnings are written at all.
TEST(StreamParserStates, EveryTransition) {
  debug_level_scope level(3);
  for (const transition &t : transitions()) {
    SCOPED_TRACE(t.what);
    vesk_stream_parser parser;
    recorder rec;
    feed(parser, rec, t.setup);
    // Because all rows share one test body, this ASSERT ends the whole test at the first row whose
    // setup misses its state. Later rows are then not run.
    ASSERT_EQ(parser.parser_state, t.from);
    rec.trace.clear();
    clear_log();
    feed(parser, rec, t.input);
    EXPECT_EQ(rec.trace, t.trace);
    EXPECT_EQ(parser.parser_state, t.to);
    EXPECT_EQ(read_log(), t.log);
    EXPECT_EQ(rec.contract_broken, "");
  }
}

// The state is written directly with a value outside the table. The test expects every byte to be
// swallowed with no event and the state to stay at 99. Only reset brings back normal text
// handling.
TEST(StreamParserStates, UnknownStoredStateIgnoresBytesUntilReset) {
  vesk_stream_parser parser;
  recorder rec;
  parser.parser_state = 99;
  feed(parser, rec, "text;tname;\xff\xfe\x01\x07");
  EXPECT_EQ(rec.trace, "");
  EXPECT_EQ(parser.parser_state, 99);
  parser.reset();
  feed(parser, rec, "ok");
  EXPECT_EQ(rec.trace, "T[ok]");
}

// A reset in the middle of an item's data returns the parser to the text state and empties
// start_tag_name. Afterwards "def;;x" is plain text, and the escaped semicolon cuts it into the
// runs "def" and ";x".
TEST(StreamParserStates, ResetAbandonsHalfReceivedItem) {
  vesk_stream_parser parser;
  recorder rec;
  feed(parser, rec, ";sgroup;abc");
  parser.reset();
  EXPECT_EQ(parser.parser_state, vesk_stream_parser::state_text);
  EXPECT_STREQ(parser.start_tag_name, "");
  feed(parser, rec, "def;;x");
  EXPECT_EQ(rec.trace, "T[def]T[;x]");
}

// ---------------------------------------------------------------------------------------------
// Where runs are cut and in which order events arrive within one chunk.

TEST(StreamParserRuns, FlushPointsAndOrder) {
  // Each row is one chunk on a fresh parser. The trace shows where the runs are cut and how other
  // events interleave with them. For example, a bell is reported before the run that surrounds it,
  // and that run stays whole.
  struct row {
    const char *what;
    std::string input, trace;
  } rows[] = {
      {"two semicolons give one", "a;;b", "T[a]T[;b]"},
      {"IAC flushes", "ab\xff\xfb\x01" "cd", "T[ab]T[cd]"},
      {"DONT ECHO: line break between the halves, then secret mode", "ab\xff\xfe\x01" "cd", "T[ab]T[\n]E0T[cd]"},
      {"DO ECHO", "ab\xff\xfd\x01" "cd", "T[ab]E1T[cd]"},
      {"bell rings at once and does not cut the run", "ab\x07" "cd", "BT[abcd]"},
      {"text before an item is shown before it", "x;tbclear;y", "T[x]I[bclear|]T[y]"},
      {"group item shows nothing", ";sgroup;a\nb;egroup;", "I[group|a\nb]"},
      {"carriage return in text is text", "a\r\nb", "T[a\r\nb]"},
      {"semicolon after an item", ";sab;d;;x", "I[ab|d]T[;x]"},
      {"end name mismatch still dispatched under the start name", ";sab;d;ezz;", "I[ab|d]"},
      {"item right after an item", ";sa;1;sb;2;eb;", "I[a|1]I[b|2]"},
      {"text cut at 2560", repeat('x', 2561), "T[" + repeat('x', 2560) + "]T[x]"},
      {"escaped semicolon fills the run", repeat('x', 2559) + ";;y", "T[" + repeat('x', 2559) + "]T[;y]"},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.what);
    vesk_stream_parser parser;
    recorder rec;
    feed(parser, rec, r.input);
    EXPECT_EQ(rec.trace, r.trace);
    EXPECT_EQ(rec.contract_broken, "");
  }
}

// The scan for special bytes goes sixteen bytes at a time: each must be found at every place in
// and around such a block, and a byte of the same low bits must not pass for one.
TEST(StreamParserRuns, SpecialBytesAreFoundAtEveryOffset) {
  // For every offset from 0 to 39, a special sequence is followed by three \x87 bytes, whose low
  // seven bits equal BEL's (0x87 & 0x7f == 0x07). The stream length does not depend on the offset,
  // so the special sequence sweeps across the 16-byte block boundaries.
  for (int at = 0; at < 40; at++) {
    for (const char *special : {"\x07", ";;", "\xff\xf1"}) {
      std::string input = repeat('a', at) + special + repeat('\x87', 3) + repeat('b', 40 - at);
      vesk_stream_parser parser;
      recorder rec;
      feed(parser, rec, input);
      // This is the expected visible text. An escaped ";;" shows as one semicolon, IAC plus
      // another command shows nothing, and BEL is counted rather than shown, so only the \x87
      // bytes and letters remain.
      std::string shown = repeat('a', at) + (special[0] == ';' ? ";" : "") + repeat('\x87', 3) + repeat('b', 40 - at);
      // The message carries the offset and the special's first byte, so a failure names which case
      // broke.
      EXPECT_EQ(rec.result.text, shown) << at << " " << (int)(unsigned char)special[0];
      EXPECT_EQ(rec.result.bells, special[0] == '\x07' ? 1 : 0) << at;
    }
  }
}

// The item spans two reads. "abc;sn;" leaves the parser inside the data, and "d;" completes
// I[n|d]. Two calls therefore give two chunks. A zero length or null data must produce no chunk at
// all, so the count stays at 2.
TEST(StreamParserRuns, EveryChunkIsBracketed) {
  vesk_stream_parser parser;
  recorder rec;
  feed(parser, rec, "abc;sn;");
  feed(parser, rec, "d;");
  EXPECT_EQ(rec.chunks, 2);
  EXPECT_FALSE(rec.in_chunk);
  EXPECT_EQ(rec.contract_broken, "");
  EXPECT_EQ(rec.trace, "T[abc]I[n|d]");
  parser.process_socket_data("x", 0, rec);
  parser.process_socket_data(nullptr, 5, rec);
  EXPECT_EQ(rec.chunks, 2);
}

// After an over-long part the rest of the item shows up as text, up to the next ";".
TEST(StreamParserRuns, OverlongPartsFallBackToText) {
  debug_level_scope level(1);
  // Level 1 keeps warnings out of the log, so only text, items and the final state are compared.
  // In the empty-tag row, 65 names are given. The 64th character aborts the name, and the 65th 'n'
  // lands in the text as "nrest". The end-name row still counts one item, because the item was
  // dispatched at its data's ";".
  struct row {
    const char *what;
    std::string input, text;
    size_t items;
  } rows[] = {
      {"payload", ";sab;" + repeat('x', 15000) + "tail;;more", "tail;more", 0},
      {"start name", ";s" + repeat('n', 64) + "rest;;x", "rest;x", 0},
      {"empty tag name", ";t" + repeat('n', 65) + "rest;;x", "nrest;x", 0},
      {"end name", ";sab;d;e" + repeat('n', 64) + "rest;;x", "rest;x", 1},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.what);
    vesk_stream_parser parser;
    recorder rec;
    feed(parser, rec, r.input);
    EXPECT_EQ(rec.result.text, r.text);
    EXPECT_EQ(rec.result.items.size(), r.items);
    EXPECT_EQ(parser.parser_state, vesk_stream_parser::state_text);
  }
}

// ---------------------------------------------------------------------------------------------
// Warnings that depend on what came before.

TEST(StreamParserWarnings, StartNameOutlivesItemUntilNextMarker) {
  debug_level_scope level(3);
  // These rows check that a start name outlives its dispatched item. Any later ";s" or ";t" logs
  // "double start tags" until one of two things clears it. Either an end name clears it, or an
  // empty tag does, because an empty tag clears its own name. The log is emptied before each row.
  struct row {
    const char *what;
    std::string input, log;
  } rows[] = {
      {"complete items", ";sab;d;eab;;tx;;sy;d;ey;", ""},
      {"literal semicolon after an item, then a new item", ";sab;d;;;sb;d;eb;",
       W + "double start tags?  Previous was 'ab'.\n"},
      {"empty tag after an unclosed item", ";sab;d;;;tb;", W + "double start tags?  Previous was 'ab'.\n"},
      {"empty tag clears its name", ";tab;;tb;", ""},
      {"discarded payload keeps the start name", ";sab;" + repeat('x', 15000) + ";tb;",
       W + "tagged data was too long, discarding.\n" + W + "double start tags?  Previous was 'ab'.\n"},
      {"end name clears the start name", ";sab;d;eab;;ex;",
       W + "end tag '' without start tag.\n" +
           "Warning vesk_mw::process_socket_data(), qve tag 'x' does not match qvs tag ''.\n"},
      {"mismatch is logged after dispatch", ";sab;d;ecd;",
       "Warning vesk_mw::process_socket_data(), qve tag 'cd' does not match qvs tag 'ab'.\n"},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.what);
    vesk_stream_parser parser;
    recorder rec;
    clear_log();
    feed(parser, rec, r.input);
    EXPECT_EQ(read_log(), r.log);
  }
}

// The chunk is "ab;q" followed by 7000 'y'. The stray ";q" warning quotes the chunk from its first
// byte, cut to 5999 bytes, not the bytes from the semicolon onward. The full 7004 bytes still
// reach the text, including the ";".
TEST(StreamParserWarnings, SemicolonWarningShowsTheChunkCutAt5999Bytes) {
  debug_level_scope level(3);
  vesk_stream_parser parser;
  recorder rec;
  std::string chunk = "ab;q" + repeat('y', 7000);
  clear_log();
  feed(parser, rec, chunk);
  EXPECT_EQ(read_log(), W + "semicolon found?\nCurrent string data ->" + chunk.substr(0, 5999) + "<-\n");
  EXPECT_EQ(rec.result.text, "ab;q" + repeat('y', 7000));
}

// Each unit is repeated until the flood reaches at least 10240 bytes. It is fed once whole and
// then again in 7-byte pieces, the last piece being shorter. Exactly one copy of the warning must
// appear. This expectation assumes both passes finish within one interval of the once-a-second
// limit.
TEST(StreamParserWarnings, AFloodOfRepeatedWarningsIsLoggedOnceASecond) {
  debug_level_scope level(3);
  struct row {
    const char *what;
    std::string unit, warning;
  } rows[] = {
      {"stray semicolons", ";x", "semicolon found?"},
      {"end tags without start", ";e;", "without start tag"},
      {"double start tags", ";sa;;", "double start tags"},
      {"empty names too long", ";t" + repeat('n', 64), "qvt tag"},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.what);
    vesk_stream_parser parser;
    recorder rec;
    std::string flood;
    while (flood.size() < 10240)
      flood += r.unit;
    clear_log();
    // As a server's reads arrive: whole, then in small pieces.
    feed(parser, rec, flood);
    for (size_t i = 0; i < flood.size(); i += 7)
      feed(parser, rec, flood.substr(i, 7));
    std::string log = read_log();
    size_t first = log.find(r.warning);
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(log.find(r.warning, first + 1), std::string::npos);
    // The bound leaves room for one semicolon warning quoting up to 5999 bytes plus its prefix,
    // but not for a second one.
    EXPECT_LT(log.size(), 7000u);
  }
}

TEST(StreamParserWarnings, OnlyAboveLevelOne) {
  // The ";x" is a stray semicolon. The ";e;" is an end tag without a start, and its empty name
  // then matches the empty start name silently. Seventy 'a's pass the 64-character start-name
  // limit. Levels 0 and 1 must log nothing, and levels 2 and 3 must log all three warnings.
  const std::string input = ";x;e;;s" + repeat('a', 70);
  for (int level : {0, 1, 2, 3}) {
    SCOPED_TRACE(level);
    debug_level_scope scope(level);
    vesk_stream_parser parser;
    recorder rec;
    clear_log();
    feed(parser, rec, input);
    std::string log = read_log();
    if (level > 1) {
      EXPECT_NE(log.find("semicolon found?"), std::string::npos);
      EXPECT_NE(log.find("without start tag"), std::string::npos);
      EXPECT_NE(log.find("qvs tag"), std::string::npos);
    } else {
      EXPECT_EQ(log, "");
    }
  }
}

// ---------------------------------------------------------------------------------------------
// However the reads cut a stream, the text and the items stay the same.

void check_contract(const recorder &rec) {
  // check_contract is shared by the split tests. in_chunk being false means the last call closed
  // its chunk.
  EXPECT_EQ(rec.contract_broken, "");
  EXPECT_FALSE(rec.in_chunk);
}

// Piece sizes cycle through sizes, and the last piece is clipped to what remains. For example, a
// 10-byte stream with sizes {3,4} gives calls of 3, 4 and 3. Empty sizes means one call with the
// whole stream, and an empty stream means no call. calls receives the number of chunks begun.
outcome feed_in_pieces(const std::string &stream, const std::vector<size_t> &sizes, int *calls = nullptr) {
  vesk_stream_parser parser;
  recorder rec;
  size_t pos = 0, k = 0;
  while (pos < stream.size()) {
    // k advances only when sizes is non-empty, and the modulo makes the sizes repeat.
    size_t n = sizes.empty() ? stream.size() : sizes[k++ % sizes.size()];
    if (n > stream.size() - pos)
      n = stream.size() - pos;
    parser.process_socket_data(stream.data() + pos, (int)n, rec);
    pos += n;
  }
  check_contract(rec);
  if (calls)
    *calls = rec.chunks;
  return rec.result;
}

// Items and echoes are compared with the structs' operator==, including their text offsets. A
// split that merely reorders an item relative to text therefore fails.
void expect_same(const outcome &a, const outcome &b) {
  EXPECT_EQ(a.text, b.text);
  EXPECT_TRUE(a.items == b.items);
  EXPECT_TRUE(a.echoes == b.echoes);
  EXPECT_EQ(a.bells, b.bells);
}

std::vector<std::string> sample_streams() {
  // sizeof counts the literal's terminating zero. Subtracting one and passing the length keeps the
  // embedded zero bytes that a plain C-string constructor would cut at.
  static const char zeros[] = "nul\0in text;sn\0ame;da\0ta;en\0ame;";
  // The fixed streams cover escaped semicolons, telnet sequences, mismatched and nameless tags,
  // and names over 64 characters. They also cover payloads of 14999 and 15001 bytes and text
  // around the 2560-byte run size.
  std::vector<std::string> streams = {
      "Hello;; world\r\n;sgroup;Tom 10 20\r\n;egroup;after",
      ";tbclear;;t;;;sempty;;eempty;x;s;nameless;e;",
      ";sdirs;on AB;edirs;\x07You hear a bell.\x07\n",
      "Password: \xff\xfe\x01secret\xff\xfd\x01\xff\xfb\x01\xff\xfc\x03\xff\xff;;\xff",
      ";sab;d;ecd;;sab;d;;x;;;sq;w;zz;e;",
      ";s" + repeat('a', 64) + "overflow;d;eb;" + ";t" + repeat('b', 80) + ";" + ";sc;d;e" + repeat('c', 70) + ";",
      ";sbig;" + repeat('p', 14999) + ";ebig;" + ";sbig;" + repeat('q', 15001) + ";ebig;",
      repeat('t', 6000) + ";tmid;" + repeat('u', 2559) + ";;" + repeat('v', 2561),
      std::string(zeros, sizeof zeros - 1),
  };
  // Random streams over bytes that matter to the parser.
  const std::string alphabet = ";;;;stexab\r\n\x07\xff\xfb\xfd\xfe\x01 ";
  // A fixed seed makes the random streams the same on every run, so a failing stream can be
  // reproduced. The alphabet lists ';' four times to make semicolon sequences frequent.
  std::mt19937 gen(20240611u);
  for (int i = 0; i < 40; i++) {
    std::string s;
    // The stream length is 1 to 400 bytes.
    size_t n = 1 + gen() % 400;
    for (size_t k = 0; k < n; k++)
      s += alphabet[gen() % alphabet.size()];
    streams.push_back(s);
  }
  return streams;
}

TEST(StreamParserChunks, SameResultHoweverSplit) {
  // Level 0 keeps the many malformed streams from writing warnings, since only the outcomes are
  // compared.
  debug_level_scope level(0);
  std::mt19937 gen(77u);
  for (const std::string &stream : sample_streams()) {
    SCOPED_TRACE(stream.substr(0, 60));
    int calls = 0;
    // The whole stream must arrive as exactly one chunk. It then serves as the reference for a
    // byte-at-a-time split and for five rounds of 16 cycled random sizes. The first three rounds
    // use pieces of 1 to 7 bytes, and the last two use pieces of up to 3000 bytes.
    outcome whole = feed_in_pieces(stream, {}, &calls);
    ASSERT_EQ(calls, 1);
    // Feeding one byte per call is the finest split.
    expect_same(whole, feed_in_pieces(stream, {1}));
    for (int round = 0; round < 5; round++) {
      std::vector<size_t> sizes;
      for (int k = 0; k < 16; k++)
        sizes.push_back(1 + gen() % (round < 3 ? 7 : 3000));
      expect_same(whole, feed_in_pieces(stream, sizes));
    }
  }
}

// The same item cut at every byte over two reads is dispatched exactly once, unchanged.
TEST(StreamParserChunks, ItemCutAtEveryByte) {
  // Every cut from 1 to size-1 gives two non-empty reads. The payload's "\r" is dropped, so the
  // expected data is "a\nb c". Items add nothing to the text, which leaves "beforeafter".
  const std::string stream = "before;sgroup;a\r\nb c;egroup;after;tbclear;";
  for (size_t cut = 1; cut < stream.size(); cut++) {
    SCOPED_TRACE(cut);
    vesk_stream_parser parser;
    recorder rec;
    feed(parser, rec, stream.substr(0, cut));
    feed(parser, rec, stream.substr(cut));
    check_contract(rec);
    // ASSERT here stops this cut before items[1] is indexed on a short vector.
    ASSERT_EQ(rec.result.items.size(), 2u);
    EXPECT_EQ(rec.result.items[0].name, "group");
    EXPECT_EQ(rec.result.items[0].data, "a\nb c");
    EXPECT_EQ(rec.result.items[1].name, "bclear");
    EXPECT_EQ(rec.result.text, "beforeafter");
  }
}

} // namespace

// A handler that writes local text resets the parser, as the main window's local screens do.
class resetting_recorder : public recorder {
public:
  // The recorder keeps a reference to the parser so that it can reset it from inside
  // on_tagged_item, while process_socket_data is still running on the same parser.
  explicit resetting_recorder(vesk_stream_parser &p) : parser(p) {}
  void on_tagged_item(const char *name, const char *data, int length) override {
    recorder::on_tagged_item(name, data, length);
    parser.reset();
  }
  vesk_stream_parser &parser;
};

TEST(StreamParser, AHandlerThatResetsTheParserStillEndsItsItem) {
  vesk_stream_parser parser;
  resetting_recorder rec(parser);
  // The item is dispatched at the ";" after its payload, and the reset happens then. The test
  // expects ";eevent;" to be consumed rather than shown. That leaves exactly the two spaces of
  // "before " and " after" in the text.
  feed(parser, rec, "before ;sevent;payload;eevent; after");
  EXPECT_EQ(rec.result.text, "before  after");
  ASSERT_EQ(rec.result.items.size(), 1u);
  EXPECT_EQ(rec.result.items[0].data, "payload");
}
