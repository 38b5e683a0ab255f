// Mouse selection of the scrollback: what a drag copies (line breaks only where the text had
// them), a link click and the release after it, the autoscroll rhythm below the window, hit tests.
#include "text/text_selection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log_fixture.h"
#include "text/text_buffer.h"

namespace {

const int cell = 6, line_h = 10, client_w = 180, client_h = 50;

class recording_host : public vesk_selection_host {
public:
  void set_clipboard_data(const char *text) override { clipboard = text; }
  void open_url(const char *url) override { urls.push_back(url); }
  void capture_mouse() override { captures++; }
  void release_mouse() override { releases++; }
  void start_animation() override { animations++; }
  bool url_hotlinking() override { return hotlinking; }

  std::string clipboard;
  std::vector<std::string> urls;
  int captures = 0, releases = 0, animations = 0;
  bool hotlinking = true;
};

class Selection : public ::testing::Test {
protected:
  Selection() : selector(text, host) {
    int widths[256];
    for (int &w : widths)
      w = cell;
    text.set_metrics(widths, line_h);
    text.on_size(client_w, client_h);
  }

  // A point inside byte `offset` of display line `line` as the window shows it now.
  int x_of(int offset) const { return offset * cell + 3; }
  int y_of(int line) const { return client_h - line_h + (line - text.get_view_position()) * line_h + 1; }

  void mouse(vesk_mouse_input::kind_type kind, int x, int y, bool left_held) {
    vesk_mouse_input e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.left_held = e.any_held = left_held;
    selector.mouse_event_handler(e);
  }
  // A hundred numbered lines, scrolled back so that `view` is the bottom line shown.
  void hundred_lines_at(int view) {
    for (int i = 0; i < 100; i++)
      text.append(("line " + std::to_string(i) + "\n").c_str());
    text.lock();
    while (text.get_view_position() > view)
      text.scroll_up(2);
  }
  void drag(int from_line, int from_offset, int to_line, int to_offset) {
    mouse(vesk_mouse_input::left_down, x_of(from_offset), y_of(from_line), true);
    mouse(vesk_mouse_input::motion, x_of(to_offset), y_of(to_line), true);
    mouse(vesk_mouse_input::left_up, x_of(to_offset), y_of(to_line), false);
  }

  vesk_text_buffer text;
  recording_host host;
  vesk_text_selector selector;
};

TEST_F(Selection, DragCopiesWithLineBreaksOnlyWhereTheTextHadThem) {
  // Line 2 is too wide for 30 cells and wraps before "here" into line 3.
  text.append("first line\nsecond one\nwrapped words and more words here\nlast\n");
  ASSERT_EQ(text.get_last_line(), 5);
  struct row {
    const char *name;
    int from_line, from_offset, to_line, to_offset;
    const char *copied;
  } rows[] = {
      {"middle to middle of the next", 0, 6, 1, 2, "line\nsec"},
      {"backwards", 1, 2, 0, 6, "line\nsec"},
      {"within one line", 1, 0, 1, 5, "second"},
      {"over a whole line", 0, 6, 2, 1, "line\nsecond one\nwr"},
      {"across a wrap: no break", 2, 23, 3, 3, "words here"},
      {"beyond the end of a line", 4, 2, 4, 25, "st"},
  };
  for (const row &r : rows) {
    host.clipboard.clear();
    drag(r.from_line, r.from_offset, r.to_line, r.to_offset);
    EXPECT_EQ(host.clipboard, r.copied) << r.name;
    EXPECT_TRUE(selector.selection_active()) << r.name;
    EXPECT_FALSE(selector.mouse_captured) << r.name;
  }
  EXPECT_EQ(host.captures, host.releases);
}

TEST_F(Selection, PressWithoutMovingSelectsNothing) {
  text.append("first line\nsecond one\n");
  drag(0, 3, 0, 3);
  EXPECT_FALSE(selector.selection_active());
  EXPECT_EQ(host.clipboard, "");
}

TEST_F(Selection, LinkClickOpensItAndTheReleaseChangesNothing) {
  text.append("read www.example.com. now\nsecond line\n");
  mouse(vesk_mouse_input::left_down, x_of(9), y_of(0), true);
  ASSERT_EQ(host.urls, std::vector<std::string>{"www.example.com"});
  EXPECT_EQ(host.clipboard, "www.example.com");
  EXPECT_EQ(host.captures, 0);
  // A drag and the release that follow the click leave the link selected.
  mouse(vesk_mouse_input::motion, x_of(3), y_of(1), true);
  mouse(vesk_mouse_input::left_up, x_of(3), y_of(1), false);
  const vesk_text_selection &s = text.get_selection();
  EXPECT_TRUE(s.active);
  EXPECT_EQ(s.start_line, 0);
  EXPECT_EQ(s.start_offset, 5);
  EXPECT_EQ(s.end_line, 0);
  EXPECT_EQ(s.end_offset, 19);
  EXPECT_EQ(host.clipboard, "www.example.com");
  EXPECT_FALSE(selector.swallow_release);
  // The next press is an ordinary one again.
  drag(1, 0, 1, 5);
  EXPECT_EQ(host.clipboard, "second");
  EXPECT_EQ(host.urls.size(), 1u);
}

TEST_F(Selection, LinksNeedTheSetting) {
  host.hotlinking = false;
  text.append("read www.example.com now\n");
  drag(0, 9, 0, 11);
  EXPECT_TRUE(host.urls.empty());
  EXPECT_EQ(host.clipboard, "exa");
}

TEST_F(Selection, AutoscrollBelowTheWindowStepsOnTheCounterRhythm) {
  hundred_lines_at(20);
  mouse(vesk_mouse_input::left_down, x_of(1), y_of(19), true);
  // 3 pixels below: speed 3 * 2 * 10 / 50 = 1 line per step.
  mouse(vesk_mouse_input::motion, x_of(1), client_h + 3, true);
  ASSERT_EQ(selector.autoscroll_speed, 1);
  ASSERT_EQ(selector.counter.count, 15);
  EXPECT_EQ(host.animations, 1);

  std::vector<int> step_ticks, counts;
  for (int tick = 1; tick <= 26; tick++) {
    int before = text.get_view_position();
    selector.counter.advance(20);
    selector.autoscroll_tick();
    if (text.get_view_position() != before) {
      step_ticks.push_back(tick);
      counts.push_back(selector.counter.count);
    }
  }
  // Counter 13, 9, 5, 1 (ticks 2, 6, 10, 14), then every third tick.
  EXPECT_EQ(step_ticks, (std::vector<int>{2, 6, 10, 14, 17, 20, 23, 26}));
  EXPECT_EQ(counts, (std::vector<int>{13, 9, 5, 4, 4, 4, 4, 4}));
  EXPECT_EQ(text.get_view_position(), 28);
  // The selection follows, to the line four window heights below the top (28 + 16).
  EXPECT_EQ(text.get_selection().end_line, 44);
  EXPECT_EQ(host.clipboard.substr(0, 7), "ine 19\n");

  // Back inside: any mouse event stops the scrolling.
  mouse(vesk_mouse_input::motion, x_of(1), y_of(27), true);
  EXPECT_EQ(selector.autoscroll_speed, 0);
  int at = text.get_view_position();
  for (int tick = 0; tick < 10; tick++) {
    selector.counter.advance(20);
    selector.autoscroll_tick();
  }
  EXPECT_EQ(text.get_view_position(), at);
}

TEST_F(Selection, AutoscrollAboveTheWindowScrollsBack) {
  hundred_lines_at(50);
  mouse(vesk_mouse_input::left_down, x_of(1), y_of(49), true);
  mouse(vesk_mouse_input::motion, x_of(1), -10, true);
  ASSERT_EQ(selector.autoscroll_speed, -4);
  selector.counter.advance(20);
  selector.autoscroll_tick();
  selector.counter.advance(20);
  selector.autoscroll_tick();
  // One step (at counter 13), cut to half a screen.
  EXPECT_EQ(text.get_view_position(), 48);
  EXPECT_EQ(text.get_selection().start_line, 44); // the top visible line
}

TEST_F(Selection, HitTestAndLostCapture) {
  text.append("first line\nsecond one\n");
  using pos = vesk_text_selector::position;
  EXPECT_EQ(selector.translate_xy_to_line_and_offset(500, y_of(0)), (pos{0, 10}));   // beyond the end
  EXPECT_EQ(selector.translate_xy_to_line_and_offset(-40, y_of(1)), (pos{1, 0}));    // left of the text
  EXPECT_EQ(selector.translate_xy_to_line_and_offset(3, -500), (pos{0, 0}));         // far above
  EXPECT_EQ(selector.translate_xy_to_line_and_offset(3, client_h * 9), (pos{text.get_last_line(), 0}));

  mouse(vesk_mouse_input::left_down, x_of(0), y_of(0), true);
  mouse(vesk_mouse_input::motion, x_of(4), y_of(0), true);
  EXPECT_TRUE(selector.mouse_captured);
  selector.capture_lost();
  EXPECT_EQ(host.clipboard, "first");
  EXPECT_FALSE(selector.selection_active());
  EXPECT_FALSE(selector.mouse_captured);
}

TEST(SelectionNoFont, ZeroLineHeightIsLoggedAndHarmless) {
  scoped_debug_log log;
  vesk_text_buffer text;
  recording_host host;
  vesk_text_selector selector(text, host);
  text.append("abc\n");
  EXPECT_EQ(selector.translate_xy_to_line_and_offset(10, 10), (vesk_text_selector::position{0, 0}));
  vesk_mouse_input e;
  e.kind = vesk_mouse_input::motion;
  e.y = 100;
  e.left_held = e.any_held = true;
  selector.mouse_event_handler(e); // no client height: no division by zero
  EXPECT_NE(log.text().find("Error in vesk_textctrl::translate_xy_to_line_and_offset(), font height 0.\n"),
            std::string::npos);
}

} // namespace
