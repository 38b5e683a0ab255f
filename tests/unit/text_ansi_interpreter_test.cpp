// Tests of the ANSI interpreter: SGR parameters, colour schemes, byte handling, render runs and
// rebuilding the text control from them, and the output line buffer.
#include "text/ansi_interpreter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "drawing/glyph_font.h"
#include "log_fixture.h"
#include "text_snapshot.h"
#include "support/random.h"
#include "text/text_buffer.h"

namespace {

vesk_color hex(unsigned rgb) { return vesk_color((rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255); }


std::string all_text(const vesk_text_buffer &buffer) {
  std::string text;
  for (const line_snapshot &s : snapshot(buffer))
    text += s.text + (s.ended ? "\n" : "");
  return text;
}

// Colour of the first byte of `needle` in the buffer, or 0xFFFFFFFF when it is not there.
uint32_t colour_of(const vesk_text_buffer &buffer, const std::string &needle) {
  for (const line_snapshot &s : snapshot(buffer)) {
    size_t at = s.text.find(needle);
    if (at != std::string::npos)
      return s.colours[at];
  }
  return 0xFFFFFFFF;
}

class recording_interpreter : public vesk_ansi_interpreter {
public:
  explicit recording_interpreter(vesk_text_buffer &buffer) : vesk_ansi_interpreter(buffer, true) {}
  void line_complete(const char *line) override {
    lines.push_back(line);
    if (echo_inside)
      output_text("echo\n"); // must not come back here
  }
  std::vector<std::string> lines;
  bool echo_inside = false;
};

class AnsiInterpreter : public ::testing::Test {
protected:
  AnsiInterpreter() : font(8, 10), ansi(buffer) {
    vesk_select_color_scheme(0);
    buffer.set_font(&font);
    buffer.on_size(800, 200); // 20 visible lines, 100 columns
  }
  ~AnsiInterpreter() override { vesk_select_color_scheme(0); }
  void feed(const std::string &bytes) { ansi.process_text_data(bytes.data(), (int)bytes.size()); }

  vesk_synthetic_font font;
  vesk_text_buffer buffer;
  recording_interpreter ansi;
};

TEST_F(AnsiInterpreter, SgrParametersSetStyleAndCode) {
  struct row {
    const char *sequence;
    int style, code; // expected after the sequence, starting from bright green
    bool bad;
  };
  const row rows[] = {
      {"\x1b[0m", 0, 0, false},     {"\x1b[1m", 4, 0x32, false},  {"\x1b[2m", 8, 0x32, false},
      {"\x1b[5m", 2, 0x32, false},  {"\x1b[7m", 16, 0x32, false}, {"\x1b[22m", 0, 0x32, false},
      {"\x1b[31m", 4, 0x31, false}, {"\x1b[34m", 4, 0x34, false}, {"\x1b[37m", 4, 0x37, false},
      {"\x1b[30m", 4, 0x32, true},  {"\x1b[39m", 4, 0x32, true},  {"\x1b[4m", 4, 0x32, true},
      {"\x1b[m", 0, 0, false}, // no digits: parameter 0
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.sequence + 1);
    scoped_debug_log log(3);
    ansi.set_color(1, 0x32);
    feed(r.sequence);
    EXPECT_EQ(ansi.get_current_attributes().style, r.style);
    EXPECT_EQ(ansi.get_current_attributes().color_code, r.code);
    EXPECT_EQ(log.contains("error in vesk_ansi_display::process_ansi_code() - bad value"), r.bad);
  }
  scoped_debug_log log(3);
  feed("\x1b[30m");
  EXPECT_TRUE(log.contains("bad value '48'.")); // 0x30, logged in decimal
}

TEST_F(AnsiInterpreter, SchemesGiveTheTableColours) {
  struct row {
    int scheme, style, code;
    unsigned rgb;
  };
  const row rows[] = {
      {0, 4, 0x31, 0xFF5555}, {0, 0, 0x33, 0xAA8800}, {0, 8, 0x36, 0x008060}, {0, 0, 0, 0xA0A0A0},
      {0, 4, 0, 0xFFFFFF},    {1, 0, 0x37, 0xCCCCCC}, {1, 8, 0x34, 0x000080}, {1, 4, 0x35, 0xFF80FF},
      {2, 0, 0x32, 0x00B300}, {2, 2, 0x31, 0x800000}, {2, 16, 0x37, 0x808080}, {3, 0, 0x37, 0xFFFFFF},
      {3, 4, 0x37, 0x808080}, {3, 4, 0, 0x808080},    {3, 8, 0x33, 0x404000},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(testing::Message() << "scheme " << r.scheme << " style " << r.style << " code " << r.code);
    ASSERT_TRUE(vesk_select_color_scheme(r.scheme));
    ansi.process_ansi_code(r.style == 4 ? 1 : r.style == 8 ? 2 : r.style == 2 ? 5 : r.style == 16 ? 7 : 0x22);
    ansi.process_ansi_code(r.code == 0 ? 0 : r.code);
    if (r.code == 0 && r.style == 4)
      ansi.process_ansi_code(1); // parameter 0 also resets the style
    EXPECT_EQ(ansi.get_current_attributes().color, hex(r.rgb));
    EXPECT_EQ(buffer.get_foreground(), hex(r.rgb));
  }
  EXPECT_FALSE(vesk_select_color_scheme(4));
  EXPECT_STREQ(vesk_color_schemes[2].name, "ZMud-style");
}

TEST_F(AnsiInterpreter, BrightRedHelloFromTwoSequencesOrFromOneList) {
  feed("\x1b[1m");
  feed("\x1b[31mHello\n");
  EXPECT_EQ(colour_of(buffer, "Hello"), 0xFF5555u);
  feed("\x1b[0m\x1b[1;31mX\n");
  EXPECT_EQ(all_text(buffer), "Hello\nX\n");
  EXPECT_EQ(colour_of(buffer, "X"), 0xFF5555u);
}

// A list applies each parameter in order, exactly as that parameter alone in a sequence would:
// the same style, colour code, shown colour and log, from the same start.
TEST_F(AnsiInterpreter, AParameterListActsLikeOneSequencePerParameter) {
  struct row {
    const char *list;    // between "ESC [" and "m"
    const char *singles; // the same parameters one per sequence
    int style, code;     // expected after them, starting from bright green
  };
  const row rows[] = {
      {"1;31", "\x1b[1m\x1b[31m", 4, 0x31},
      {"0;1;33", "\x1b[0m\x1b[1m\x1b[33m", 4, 0x33},
      {"31;2", "\x1b[31m\x1b[2m", 8, 0x31},
      {"22;7;37", "\x1b[22m\x1b[7m\x1b[37m", 16, 0x37},
      {";31", "\x1b[m\x1b[31m", 0, 0x31}, // an empty parameter is 0, as "ESC [ m" is
      {"1;", "\x1b[1m\x1b[m", 0, 0},
      {";", "\x1b[m\x1b[m", 0, 0},
      {"01;0031", "\x1b[1m\x1b[31m", 4, 0x31},   // leading zeros, as today
      {"2;30;36", "\x1b[2m\x1b[30m\x1b[36m", 8, 0x36}, // a bad value in the middle changes nothing
      {"99999999999;1;34", "\x1b[99999999999m\x1b[1m\x1b[34m", 4, 0x34}, // the digits wrap as today
      {"38;5;196", "\x1b[38m\x1b[5m\x1b[196m", 2, 0x32},
      // A parameter with sub-parameters is not known: logged with its leading digits, as the
      // lone number would be, and skipped; the others apply.
      {"1;38:2:255:0:0;35", "\x1b[1m\x1b[38m\x1b[35m", 4, 0x35},
      {"4:3;0", "\x1b[4m\x1b[0m", 0, 0},
  };
  vesk_text_buffer single_buffer;
  single_buffer.set_font(&font);
  single_buffer.on_size(800, 200);
  vesk_ansi_interpreter single(single_buffer);
  auto bad_values = [](const std::string &log) {
    std::string found;
    for (size_t at = log.find("bad value"); at != std::string::npos; at = log.find("bad value", at + 1))
      found += log.substr(at, log.find('\n', at) - at) + "|";
    return found;
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.list);
    ansi.set_color(1, 0x32);
    single.set_color(1, 0x32);
    std::string list_log, single_log;
    {
      scoped_debug_log log(3);
      feed(std::string("\x1b[") + r.list + "mx\n");
      list_log = log.text();
    }
    {
      scoped_debug_log log(3);
      std::string singles = std::string(r.singles) + "x\n";
      single.process_text_data(singles.data(), (int)singles.size());
      single_log = log.text();
    }
    EXPECT_EQ(ansi.get_current_attributes().style, r.style);
    EXPECT_EQ(ansi.get_current_attributes().color_code, r.code);
    EXPECT_EQ(ansi.get_current_attributes().style, single.get_current_attributes().style);
    EXPECT_EQ(ansi.get_current_attributes().color_code, single.get_current_attributes().color_code);
    EXPECT_EQ(buffer.get_foreground(), single_buffer.get_foreground());
    EXPECT_EQ(bad_values(list_log), bad_values(single_log));
    EXPECT_EQ(list_log.find("unhandled"), std::string::npos) << list_log;
    auto lines = snapshot(buffer);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2].text, "x"); // no tail of the sequence before it
  }
}

// Cursor, erase, mode and report sequences, private ones and ones with intermediate bytes are
// swallowed whole, parameters and final byte included, and change no colour, even when they end in "m".
TEST_F(AnsiInterpreter, OtherControlSequencesAreSwallowedWhole) {
  struct row {
    const char *sequence;
    int final_byte; // as logged
  };
  const row rows[] = {
      {"\x1b[2J", 'J'},       {"\x1b[K", 'K'},         {"\x1b[0K", 'K'},      {"\x1b[?25l", 'l'},
      {"\x1b[?1049h", 'h'},   {"\x1b[12;40H", 'H'},    {"\x1b[1;31H", 'H'},   {"\x1b[6n", 'n'},
      {"\x1b[=5h", 'h'},      {"\x1b[>4;1m", 'm'},     {"\x1b[?1;31m", 'm'},  {"\x1b[1 q", 'q'},
      {"\x1b[1$m", 'm'},      {"\x1b[ 1;2m", 'm'},     {"\x1b[1 2;31m", 'm'}, {"\x1b[31<m", 'm'},
      {"\x1b[1;2;3;4;5;6;7;8;9r", 'r'}, {"\x1b[~", '~'}, {"\x1b[@", '@'},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.sequence + 1);
    ansi.clear();
    ansi.set_color(1, 0x32);
    scoped_debug_log log(3);
    feed(std::string("before") + r.sequence + "after\n");
    EXPECT_EQ(all_text(buffer), "beforeafter\n");
    EXPECT_EQ(ansi.get_current_attributes().style, 4);
    EXPECT_EQ(ansi.get_current_attributes().color_code, 0x32);
    EXPECT_EQ(colour_of(buffer, "after"), 0x55FF55u);
    EXPECT_TRUE(log.contains("process_ansi_code(2) - ignoring unhandled code " + std::to_string(r.final_byte) + ".\n"))
        << log.text();
  }
}

// A byte that no control sequence holds (a control byte, ESC, a byte above 127) ends the sequence
// unapplied, and is then read as text: nothing after a broken sequence is lost or shown as its tail.
TEST_F(AnsiInterpreter, AByteOutsideASequenceEndsItAndIsReadAsText) {
  struct row {
    const char *bytes;
    const char *shown;
    int style, code; // starting from bright green
    int byte;        // logged as ending the sequence
  };
  const row rows[] = {
      {"\x1b[1;3\nnext\n", "\nnext\n", 4, 0x32, 10},
      {"\x1b[31\x1b[33mnext\n", "next\n", 4, 0x33, 27}, // the second sequence applies
      {"\x1b[?25\x1b[2mnext\n", "next\n", 8, 0x32, 27}, // also after a swallowed one
      {"\x1b[1 \x1b[0mnext\n", "next\n", 0, 0, 27},
      {"\x1b[0;3\xe9next\n", ".next\n", 4, 0x32, 0xe9},
      {"\x1b[0\tnext\n", "       next\n", 4, 0x32, 9}, // the tab reaches column 8
      {"\x1b[0\r\nnext\n", "\nnext\n", 4, 0x32, 13},   // dropped, as in text
      {"\x1b[0\x7fnext\n", "next\n", 4, 0x32, 127},
      {"\x1b[2:\x01next\n", "next\n", 4, 0x32, 1},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(testing::PrintToString(std::string(r.bytes)));
    ansi.clear();
    ansi.set_color(1, 0x32);
    scoped_debug_log log(3);
    feed(std::string("a") + r.bytes);
    EXPECT_EQ(all_text(buffer), std::string("a") + r.shown);
    EXPECT_EQ(ansi.get_current_attributes().style, r.style);
    EXPECT_EQ(ansi.get_current_attributes().color_code, r.code);
    EXPECT_TRUE(log.contains("process_ansi_code(2) - ignoring unhandled code " + std::to_string(r.byte) + ".\n"))
        << log.text();
  }
}

TEST_F(AnsiInterpreter, AParameterListIsBounded) {
  auto list = [](int ones, const char *last) {
    std::string s = "\x1b[";
    for (int k = 0; k < ones; k++)
      s += "1;";
    return s + last + "m";
  };
  const int bound = vesk_ansi_interpreter::max_parameters;
  struct row {
    std::string bytes;
    int code;      // from code 0x32: the last parameter, 31, is applied only within the bound
    bool warning;
  };
  const row rows[] = {
      {list(bound - 1, "31") + "x\n", 0x31, false},
      {list(bound, "31") + "x\n", 0x32, true},
      {list(100000, "31") + "x\n", 0x32, true},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.bytes.size());
    ansi.clear();
    ansi.set_color(0, 0x32);
    scoped_debug_log log(3);
    feed(r.bytes);
    EXPECT_EQ(all_text(buffer), "x\n");
    EXPECT_EQ(ansi.get_current_attributes().style, 4); // the first parameters were applied
    EXPECT_EQ(ansi.get_current_attributes().color_code, r.code);
    EXPECT_EQ(log.count("Warning in vesk_ansi_display::process_text_data(), more than 32 parameters in one "
                        "sequence, the rest are ignored.\n"),
              r.warning ? 1 : 0);
  }
  // A long sequence that is swallowed keeps nothing and hides nothing after it.
  feed("\x1b[?" + std::string(200000, '7') + "lvisible\n");
  EXPECT_EQ(all_text(buffer), "x\nvisible\n");
}

TEST_F(AnsiInterpreter, BytesAreShownDroppedOrReplaced) {
  static const char bytes[] = "a\xE9" "b\rc\x01\x08\x0b\x1a\x7f" "d\x1c\x1f" "e\x00" "f\tg\n";
  feed(std::string(bytes, sizeof bytes - 1));
  EXPECT_EQ(all_text(buffer), "a.bcd\x1c\x1f" "ef       g\n"); // the tab: column 9 to 16
}

TEST_F(AnsiInterpreter, SequenceSplitAcrossCallsIsCompleted) {
  feed("plain \x1b");
  feed("[3");
  feed("2mgreen\n");
  EXPECT_EQ(all_text(buffer), "plain green\n");
  EXPECT_EQ(colour_of(buffer, "green"), 0x00AA00u);
  EXPECT_EQ(colour_of(buffer, "plain"), 0xA0A0A0u);
}

TEST_F(AnsiInterpreter, ResetSequenceScrollsTheScreenEmptyAndResetsToWhite) {
  feed("\x1b[1m\x1b[31mtext\n");
  int before = buffer.get_last_line();
  scoped_debug_log log(3);
  feed("\x1b" "c" "after");
  EXPECT_EQ(buffer.get_last_line(), before + 2 * 20 + 1);
  EXPECT_EQ(colour_of(buffer, "after"), 0xA0A0A0u); // plain white
  EXPECT_EQ(ansi.get_current_attributes().color_code, 0x37);
  feed("\x1bZ");
  EXPECT_TRUE(log.contains("process_ansi_code(1) - got unhandled code 90.\n"));
}

TEST_F(AnsiInterpreter, ReverseShadesTheWholeControl) {
  feed("\x1b[7mx");
  EXPECT_EQ(buffer.get_background(), vesk_color(64, 64, 64));
  EXPECT_EQ(buffer.get_base_background(), vesk_color(64, 64, 64));
  feed("\x1b[22my");
  EXPECT_EQ(buffer.get_background(), vesk_black);
}

TEST_F(AnsiInterpreter, RunsChangeOnlyWhenTheShownColourChanges) {
  ansi.clear();
  feed("\x1b[37mone \x1b[0mtwo "); // white and the default colour are both A0A0A0
  feed("\x1b[31mthree \x1b[31mfour\n\x1b[1m\x1b[1m");
  EXPECT_EQ(ansi.get_render_list().run_count(), 2);
  std::vector<std::string> texts;
  vesk_render_list::reader reader(ansi.get_render_list());
  vesk_render_run run;
  while (reader.next_run(&run)) {
    std::string t;
    const char *p;
    int n;
    while (reader.next_piece(&p, &n))
      t.append(p, (size_t)n);
    texts.push_back(t);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"one two ", "three four\n"}));
  EXPECT_FALSE(ansi.has_partial_line());
}

TEST_F(AnsiInterpreter, SchemeSwitchChangesOnlyLaterText) {
  feed("\x1b[1m\x1b[37mbefore ");
  vesk_select_color_scheme(3);
  ansi.refresh_attributes();
  feed("after\n");
  EXPECT_EQ(colour_of(buffer, "before"), 0xFFFFFFu);
  EXPECT_EQ(colour_of(buffer, "after"), 0x808080u);
  ansi.rerender();
  EXPECT_EQ(colour_of(buffer, "before"), 0xFFFFFFu);
  EXPECT_EQ(colour_of(buffer, "after"), 0x808080u);
}

TEST_F(AnsiInterpreter, ResumeWithoutSuspendOnlyLogs) {
  feed("kept\n");
  scoped_debug_log log(3);
  ansi.resume_updates();
  EXPECT_TRUE(log.contains("Error in vesk_ansi_display::resume_updates(), updates were not suspended?\n"));
  EXPECT_EQ(all_text(buffer), "kept\n");
  ansi.rerender_flush();
  ansi.rerender_flush();
  EXPECT_TRUE(log.contains("vesk_ansi_display - rerender_flush() - temp space was empty, WTF?\n"));
}

TEST_F(AnsiInterpreter, SuspendedTextReachesOnlyTheRenderListUntilResumed) {
  feed("visible\n");
  ansi.suspend_updates();
  ansi.clear();
  feed("\x1b[32mpopup one\n\x1b[33mpopup two\n\x1b[36m");
  EXPECT_EQ(all_text(buffer), "visible\n");
  ansi.resume_updates();
  EXPECT_EQ(all_text(buffer), "popup one\npopup two\n");
  EXPECT_EQ(colour_of(buffer, "two"), 0xAA8800u);
  // After the rebuild the control is in the current colour (cyan), not in the last run's.
  feed("more\n");
  EXPECT_EQ(colour_of(buffer, "more"), 0x0080AAu);
}

TEST_F(AnsiInterpreter, RerenderKeepsEveryByteOfALongSingleColourRun) {
  ansi.clear();
  std::string text;
  vesk_random random;
  random.seed(7);
  while (text.size() < 50000) {
    int word = 1 + random.below(12);
    text.append((size_t)word, (char)('a' + random.below(26)));
    text += random.below(15) == 0 ? "\n" : " ";
  }
  std::string no_newline(20000, 'x');
  ansi.output_text(text.c_str());
  ansi.output_text(no_newline.c_str());
  ASSERT_EQ(ansi.get_render_list().run_count(), 1);
  auto direct = snapshot(buffer);
  ansi.rerender();
  EXPECT_EQ(all_text(buffer), text + no_newline);
  EXPECT_TRUE(snapshot(buffer) == direct);
}

TEST_F(AnsiInterpreter, RerenderRebuildsTheLinesDirectOutputBuilt) {
  ansi.clear();
  // Blank lines after a clear, one per call as the server sends them, colour changes,
  // reverse video, tabs, high bytes, a long line that wraps several times, local text.
  feed("\n");
  feed("\n\x1b[1m\x1b[32mgreen\tbright\x1b[0m plain\n");
  feed("\x1b[7mrev\x1b[22m \x1b[33myel\xE9low\n");
  std::string longline;
  for (int i = 0; i < 60; i++)
    longline += "word" + std::to_string(i) + (i % 7 ? " " : "\t");
  feed("\x1b[34m" + longline + "\n");
  ansi.output_text("local \xC4 text\twith tab\n");
  feed("\x1b[35mpartial");
  auto direct = snapshot(buffer);
  ASSERT_GT(direct.size(), 6u);
  // Only the first append after the clear loses its newline: the second is a blank line.
  EXPECT_EQ(direct[0].text, "");
  EXPECT_EQ(direct[1].text.substr(0, 5), "green");
  ansi.rerender();
  auto rebuilt = snapshot(buffer);
  ASSERT_EQ(rebuilt.size(), direct.size());
  for (size_t i = 0; i < direct.size(); i++)
    EXPECT_TRUE(rebuilt[i] == direct[i]) << "line " << i << ": '" << direct[i].text << "' vs '" << rebuilt[i].text << "'";
  // New text after the rebuild goes on in the current colour and on the same line.
  feed(" more\n");
  EXPECT_EQ(colour_of(buffer, "partial more"), 0xAA00CCu);
}

TEST_F(AnsiInterpreter, LineBufferReportsCompletedLines) {
  feed("first li");
  EXPECT_TRUE(ansi.has_partial_line());
  feed("ne\nsecond\n\nthird");
  EXPECT_EQ(ansi.lines, (std::vector<std::string>{"first line", "second", ""}));
  ansi.flush_partial_line();
  EXPECT_FALSE(ansi.has_partial_line());
  EXPECT_EQ(ansi.lines.back(), "third");
  ansi.flush_partial_line(); // empty: nothing reported
  EXPECT_EQ(ansi.lines.size(), 4u);

  std::string huge(7000, 'h');
  ansi.output_text((huge + "\n").c_str());
  EXPECT_EQ(ansi.lines.back(), std::string(5999, 'h'));
  EXPECT_EQ(all_text(buffer).find(huge) != std::string::npos, true); // the text itself is whole

  // Text written while a line is being completed reaches no line buffer.
  ansi.echo_inside = true;
  feed("trigger\n");
  EXPECT_EQ(ansi.lines.back(), "trigger");
  EXPECT_FALSE(ansi.has_partial_line());
  ansi.echo_inside = false;
  feed("next\n");
  EXPECT_EQ(ansi.lines.back(), "next");
}

TEST_F(AnsiInterpreter, ClearEmptiesEverythingAndResetsToWhite) {
  feed("\x1b[1m\x1b[31mred\n");
  ansi.clear();
  EXPECT_EQ(ansi.get_render_list().run_count(), 0);
  EXPECT_EQ(buffer.get_last_line(), 0);
  EXPECT_EQ(buffer.get_text_bytes(), 0);
  EXPECT_EQ(ansi.get_current_attributes().color_code, 0x37);
  EXPECT_EQ(ansi.get_current_attributes().style, 0);
  feed("white\n");
  EXPECT_EQ(colour_of(buffer, "white"), 0xA0A0A0u);
}

TEST_F(AnsiInterpreter, WordWrapOffRebuildsWithoutBreaks) {
  std::string text(250, 'w');
  feed(text + "\n");
  EXPECT_EQ(buffer.get_last_line(), 3); // 99 + 99 + 52, then the open line
  ansi.set_word_wrap(false);
  EXPECT_EQ(buffer.get_last_line(), 1);
  EXPECT_EQ(all_text(buffer), text + "\n");
}

TEST_F(AnsiInterpreter, DebugFillWritesStraightIntoTheControl) {
  feed("\x1b[32mbefore\n");
  int runs = ansi.get_render_list().run_count();
  vesk_random random;
  random.seed(1);
  testing::internal::CaptureStdout();
  ansi.debug_fill(random);
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find(std::string("entries in render list   ") + "       1\n"), std::string::npos);
  EXPECT_NE(printed.find("size of vesk_textctrl_chunk " + std::string(3, ' ') + "24\n"), std::string::npos);
  EXPECT_EQ(ansi.get_render_list().run_count(), runs);
  EXPECT_GE(buffer.get_last_line(), 100002);
  vesk_fixed_text summary;
  buffer.line_text(buffer.get_last_line() - 1, summary);
  EXPECT_NE(std::string(summary.c_str()).find(" characters written ("), std::string::npos);
  feed("after\n");
  EXPECT_EQ(colour_of(buffer, "after"), 0x00AA00u);
}

TEST_F(AnsiInterpreter, TheControlSharesTheRenderListsTextAndRebuildsTheSame) {
  vesk_random random;
  random.seed(5);
  std::string stream;
  while (stream.size() < 300000) {
    stream += "\x1b[3" + std::to_string(1 + random.below(7)) + "m";
    for (int n = 30 + random.below(170); n > 0; n--)
      stream += random.below(8) == 0 ? ' ' : (char)('a' + random.below(26));
    stream += "\r\n";
  }
  const int64_t empty = buffer.heap_bytes();
  feed(stream);
  // The control keeps line and chunk records, not a second copy of the text.
  EXPECT_LT(buffer.heap_bytes() - empty, ansi.get_render_list().text_bytes() / 2);
  auto direct = snapshot(buffer);
  ansi.rerender();
  EXPECT_TRUE(snapshot(buffer) == direct);
}

TEST(RenderList, ShortTextsAreKeptInOnePieceAcrossBlocks) {
  vesk_render_list list;
  text_attributes attributes;
  const int sizes[] = {1, 100, 4000, 4096, 2500, 17};
  std::string text;
  for (int round = 0; round < 300; round++) {
    int n = sizes[round % 6];
    text.assign((size_t)n, (char)('a' + round % 26));
    const char *kept = list.append(text.data(), n, attributes);
    ASSERT_NE(kept, nullptr) << round;
    EXPECT_EQ(std::string(kept, (size_t)n), text) << round;
  }
}

// A whole colour sequence in one read is taken at once, a cut one byte by byte: however the
// stream is cut, the lines, their colours, the render runs and the state at the end are the same.
TEST(AnsiInterpreterReads, AnyCutOfTheStreamGivesTheSameResult) {
  const char *const pieces[] = {
      "\x1b[31m", "\x1b[1m", "\x1b[0m", "\x1b[m", "\x1b[", "\x1b[37", "\x1b[99999999999m", "\x1b[31x", "\x1bZ",
      "\x1b", "\r\n", "\n", "\t", "\xe9", "word ", "longer words here ", "\x1b[1;31m", "\x1b[0;1;33m", "\x1b[;32m",
      "\x1b[2;", "\x1b[1;36", "\x1b[38:5:1;35m", "\x1b[1:", "\x1b[?25l", "\x1b[?1;31m", "\x1b[?7", "\x1b[1 q",
      "\x1b[1 ", "\x1b[2J", "\x1b[K", "\x1b[12;40H",
      "\x1b[1;2;3;4;5;6;7;8;9;0;1;2;3;4;5;6;7;8;9;0;1;2;3;4;5;6;7;8;9;0;1;2;3;4;5;37m"};
  const int kinds = (int)(sizeof pieces / sizeof pieces[0]);
  vesk_random random;
  random.seed(17);
  std::string stream;
  while (stream.size() < 20000)
    stream += pieces[random.below(kinds)];
  struct outcome {
    std::vector<line_snapshot> lines;
    std::string runs;
    int style, code;
  };
  auto run = [&](int cut_kind) {
    vesk_synthetic_font font(8, 10);
    vesk_text_buffer buffer;
    buffer.set_font(&font);
    buffer.on_size(400, 200);
    vesk_ansi_interpreter ansi(buffer);
    vesk_random cuts;
    cuts.seed(5);
    for (size_t at = 0; at < stream.size();) {
      size_t n = cut_kind == 0 ? stream.size() : cut_kind == 1 ? 1 : 1 + (size_t)cuts.below(40);
      n = std::min(n, stream.size() - at);
      ansi.process_text_data(stream.data() + at, (int)n);
      at += n;
    }
    outcome o{snapshot(buffer), "", ansi.style, ansi.color_code};
    vesk_render_list::reader reader(ansi.get_render_list());
    vesk_render_run r;
    while (reader.next_run(&r)) {
      o.runs += "[" + std::to_string(r.style) + "," + std::to_string(r.color_code) + "]";
      const char *t;
      int n;
      while (reader.next_piece(&t, &n))
        o.runs.append(t, (size_t)n);
    }
    return o;
  };
  const outcome whole = run(0);
  for (int cut_kind : {1, 2}) {
    const outcome cut = run(cut_kind);
    EXPECT_TRUE(cut.lines == whole.lines) << cut_kind;
    EXPECT_EQ(cut.runs, whole.runs) << cut_kind;
    EXPECT_EQ(cut.style, whole.style) << cut_kind;
    EXPECT_EQ(cut.code, whole.code) << cut_kind;
  }
}

} // namespace

// ---- a limit on the lines kept ----

// Numbered lines of a few hundred bytes in changing colours, some with tabs and bytes above 127
// (copied text), some long enough to wrap on the 100 columns of the fixture.
std::string numbered_lines(int first, int count, int seed) {
  vesk_random random;
  random.seed((uint32_t)seed);
  std::string stream;
  for (int n = first; n < first + count; n++) {
    stream += "\x1b[3" + std::to_string(1 + random.below(7)) + "mline " + std::to_string(n);
    for (int words = 10 + random.below(40); words > 0; words--) {
      stream += random.below(9) == 0 ? "\x1b[1m" : "";
      stream += random.below(50) == 0 ? "\tt\xE9" : " ";
      stream.append((size_t)(2 + random.below(6)), (char)('a' + random.below(26)));
    }
    stream += "\r\n";
  }
  return stream;
}

std::vector<std::string> logical_lines(const vesk_text_buffer &buffer) {
  std::vector<std::string> lines(1);
  for (const line_snapshot &s : snapshot(buffer)) {
    lines.back() += s.text;
    if (s.ended)
      lines.emplace_back();
  }
  return lines;
}

class LineLimit : public AnsiInterpreter {
protected:
  LineLimit() : unlimited_ansi(unlimited) {
    unlimited.set_font(&font);
    unlimited.on_size(800, 200);
  }
  // The same bytes to the fixture's display and to one without a limit.
  void both(const std::string &bytes) {
    feed(bytes);
    unlimited_ansi.process_text_data(bytes.data(), (int)bytes.size());
  }
  vesk_text_buffer unlimited;
  vesk_ansi_interpreter unlimited_ansi;
};

TEST_F(LineLimit, TheNewestLinesStayBetweenTheLimitAndOneBlockMore) {
  const int limit = 3000;
  ansi.set_line_limit(limit);
  // About 60 lines in 16 KB: the first blocks of the render list are small.
  int sent = 0;
  int64_t heap_after_first = 0, list_after_first = 0;
  for (int round = 0; round < 8; round++) {
    both(numbered_lines(sent, 6000, round));
    sent += 6000;
    if (round == 3) {
      heap_after_first = buffer.heap_bytes();
      list_after_first = ansi.get_render_list().heap_bytes();
    }
  }
  const int64_t kept = buffer.get_logical_lines();
  EXPECT_GE(kept, limit);
  // A 2 MB block holds fewer than 2 MB / 80 lines of this stream (each has more than 80 bytes).
  EXPECT_LT(kept, limit + 2 * 1024 * 1024 / 80);
  EXPECT_GT(buffer.get_dropped_lines(), 0);
  // The kept lines are the newest ones, as a display without a limit shows them.
  const std::vector<std::string> all = logical_lines(unlimited), tail = logical_lines(buffer);
  ASSERT_EQ(all.size(), (size_t)sent + 1);
  ASSERT_EQ(tail.size(), (size_t)kept + 1);
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), all.end() - (long)tail.size()));
  EXPECT_EQ(tail.front().substr(0, 5), "line ");
  // The render list holds the same lines: a rebuild from it gives them again.
  auto direct = snapshot(buffer);
  ansi.rerender();
  EXPECT_TRUE(snapshot(buffer) == direct);
  // Memory went flat once the limit was reached: four more rounds added at most a block each.
  EXPECT_LT(buffer.heap_bytes() - heap_after_first, 2 * 1024 * 1024 + 300000);
  EXPECT_LT(ansi.get_render_list().heap_bytes() - list_after_first, 2 * 1024 * 1024 + 300000);
  EXPECT_GT(unlimited_ansi.get_render_list().heap_bytes(), 2 * ansi.get_render_list().heap_bytes());
}

TEST_F(LineLimit, WithoutALimitNothingLeaves) {
  both(numbered_lines(0, 20000, 3));
  ansi.set_line_limit(0);
  both(numbered_lines(20000, 5000, 4));
  EXPECT_EQ(buffer.get_logical_lines(), 25000);
  EXPECT_EQ(buffer.get_dropped_lines(), 0);
  // Setting a limit lets the oldest lines go at once.
  ansi.set_line_limit(5000);
  EXPECT_GE(buffer.get_logical_lines(), 5000);
  EXPECT_LT(buffer.get_logical_lines(), 25000);
}

TEST_F(LineLimit, AReaderStaysOnHisLineUntilItLeaves) {
  ansi.set_line_limit(3000);
  both(numbered_lines(0, 4000, 1));
  buffer.lock();
  buffer.scroll_by(-2500);
  auto bottom_text = [&]() {
    vesk_fixed_text line;
    buffer.line_text(buffer.get_view_position(), line);
    return std::string(line.c_str());
  };
  const std::string reading = bottom_text();
  const int64_t before = buffer.get_dropped_lines();
  both(numbered_lines(4000, 8000, 2));
  ASSERT_GT(buffer.get_dropped_lines(), before); // lines left meanwhile
  EXPECT_FALSE(buffer.is_following());
  EXPECT_EQ(bottom_text(), reading);
  // Once the line read leaves, the view holds the oldest lines kept, from the top.
  both(numbered_lines(12000, 30000, 3));
  EXPECT_EQ(buffer.get_view_position(), buffer.get_visible_line_count() - 1);
  EXPECT_FALSE(buffer.is_following());
}
