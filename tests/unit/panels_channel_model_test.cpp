// Unit tests of the channel window's model: creation order and "(all)", unread marks, the two
// rows with the placeholder, "//cclear" during a diversion, the channel limit, and placement.
#include "log_fixture.h"
#include "panels/channel_model.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Each channel's display as the text it received.
struct text_views : vesk_channel_views {
  // Keyed by channel name; each view's into points at one of these values, which stays valid as
  // more channels are inserted because std::map insertion never moves existing values.
  std::map<std::string, std::string> text;
  struct view : vesk_channel_view {
    std::string *into;
    void append(const char *t, int n) override { into->append(t, n); }
  };
  // Stores the channel's introduction before returning the view, so every later append lands after
  // it; every expected text below starts with that introduction.
  std::unique_ptr<vesk_channel_view> create(const vesk_channel &c) override {
    std::unique_ptr<view> v(new view);
    char intro[80];
    vesk_channel_introduction(c, intro);
    text[c.name] = intro;
    v->into = &text[c.name];
    return v;
  }
};

// Gives the names in the model's own order, so a test can check where "(all)" and each new channel
// were placed.
std::vector<std::string> names(const vesk_channel_model &m) {
  std::vector<std::string> out;
  for (auto &c : m.channels)
    out.push_back(c->name);
  return out;
}

class ChannelModel : public ::testing::Test {
protected:
  // One full divert, display and end cycle; calling end_divert without a diversion only logs an
  // error, as EndWithoutDiversionLogsAndChangesNothing shows.
  void say(const char *channel, const std::string &text) {
    m.divert(channel);
    m.display_text(text.data(), (int)text.size());
    m.end_divert();
  }
  text_views views;
  // Built on views, so each channel the model creates calls views.create and gets a text buffer.
  vesk_channel_model m{views};
};

// The first diversion creates "(all)" as well as its target; "(all)" comes first and is selected,
// and later channels are placed by name, so "auction" lands before "gossip".
TEST_F(ChannelModel, FirstDiversionMakesAllSortedFirstAndSelected) {
  m.divert("gossip");
  EXPECT_EQ(names(m), (std::vector<std::string>{"(all)", "gossip"}));
  ASSERT_NE(m.selected, nullptr);
  EXPECT_STREQ(m.selected->name, "(all)");
  EXPECT_STREQ(m.divert_target->name, "gossip");
  m.end_divert();
  say("auction", "a\n");
  say("newbie", "n\n");
  EXPECT_EQ(names(m), (std::vector<std::string>{"(all)", "auction", "gossip", "newbie"}));
  // gossip received no text of its own; "(all)" got "a" and "n" as well, because text sent to any
  // channel is also written there.
  EXPECT_EQ(views.text["gossip"], " \nTabbed display for channel 'gossip'\n");
  EXPECT_EQ(views.text["(all)"], " \nTabbed display for all channels combined.\na\nn\n");
  char tip[200];
  vesk_channel_tooltip(*m.find("gossip"), tip);
  EXPECT_STREQ(tip, "Tabbed display for channel 'gossip'.");
  // Long names are cut at 39 bytes, and found again by the same long name.
  std::string long_name(60, 'z');
  say(long_name.c_str(), "z\n");
  EXPECT_EQ(std::string(m.channels.back()->name), std::string(39, 'z'));
  EXPECT_EQ(m.find(long_name.c_str()), m.channels.back().get());
}

// Expected tab states: 0 for the selected channel, 1 for an unselected one with unread text, and 2
// for an unselected one with none, as "(all)" becomes after gossip is selected.
TEST_F(ChannelModel, UnreadMarksOnlyTheChannelsNotSelected) {
  say("gossip", "hello\n");
  vesk_channel *all = m.find("(all)"), *gossip = m.find("gossip");
  EXPECT_EQ(all->unread, 0);
  EXPECT_EQ(gossip->unread, 1);
  EXPECT_EQ(m.tab_state(*all), 0);
  EXPECT_EQ(m.tab_state(*gossip), 1);
  m.select(gossip);
  EXPECT_EQ(gossip->unread, 0);
  EXPECT_EQ(m.tab_state(*all), 2);
  // gossip is now selected, so its count stays 0, while "(all)", no longer selected, counts this
  // text.
  say("gossip", "again\n");
  EXPECT_EQ(gossip->unread, 0);
  EXPECT_EQ(all->unread, 1);
  EXPECT_EQ(views.text["gossip"], " \nTabbed display for channel 'gossip'\nhello\nagain\n");
}

TEST_F(ChannelModel, EndWithoutDiversionLogsAndChangesNothing) {
  scoped_debug_log log(1);
  m.end_divert();
  EXPECT_TRUE(log.contains("Error in vesk_channel_window::clear_divert_channel(), null divert channel?\n"));
  EXPECT_TRUE(m.channels.empty());
}

// remove_all drops the target while a diversion is open; display_text must then return false and
// log once, rather than write anywhere.
TEST_F(ChannelModel, ClearDuringADiversionHandsTheTextBack) {
  m.divert("gossip");
  m.remove_all();
  EXPECT_TRUE(m.channels.empty());
  EXPECT_EQ(m.selected, nullptr);
  scoped_debug_log log(1);
  // No channel takes it now, so the caller writes it to the main display instead of dropping it.
  EXPECT_FALSE(m.display_text("lost?\n", 6));
  EXPECT_EQ(log.count("Error in vesk_channel_window::display_socket_data(), null divert channel?"), 1);
  // A new diversion recreates the channel, and display_text succeeds again.
  m.divert("gossip");
  EXPECT_TRUE(m.display_text("found\n", 6));
}

TEST_F(ChannelModel, RowsAndThePlaceholder) {
  say("gossip", "g\n");
  say("newbie", "n\n");
  EXPECT_FALSE(m.placeholder_visible(1));
  for (auto &c : m.channels)
    m.move_to_other_row(c.get());
  m.settle_selection();
  EXPECT_TRUE(m.placeholder_visible(1));
  EXPECT_FALSE(m.placeholder_visible(0));
  for (auto &c : m.channels) {
    EXPECT_FALSE(m.tab_visible(*c, 1));
    EXPECT_FALSE(m.display_visible(*c, 1));
  }
  // Makes row 1 current; once settled, a channel is selected there and only its row-1 display is
  // visible.
  m.switch_rows();
  m.settle_selection();
  EXPECT_EQ(m.current_row, 1);
  EXPECT_FALSE(m.placeholder_visible(1));
  ASSERT_NE(m.selected, nullptr);
  EXPECT_TRUE(m.display_visible(*m.selected, 1));
  EXPECT_FALSE(m.display_visible(*m.selected, 0));
  // A channel created now joins the row that shows.
  say("auction", "a\n");
  EXPECT_EQ(m.find("auction")->row, 1);
}

// Expected numbers: l = 600 - 13 - 5 = 582; the row switch sits at x 10 + 582 + 2 = 594; the
// display starts at y 18 with height 200 - 18 = 182; tabs are 121 wide and 123 apart.
TEST_F(ChannelModel, PlacementFollowsTheFontAndTheChannelCount) {
  say("gossip", "g\n");
  // Text "123456789012345678" of 108 x 13 in a 600 x 200 rectangle at (10, 0).
  vesk_channel_placement p = m.place(10, 0, 600, 200, 108, 13);
  const int l = 600 - 13 - 5;
  EXPECT_EQ(p.row_switch, vesk_rect(10 + l + 2, 2, 13, 13));
  EXPECT_EQ(p.display, vesk_rect(10, 18, 600, 200 - 17 - 1));
  ASSERT_EQ(p.tabs.size(), 2u);
  EXPECT_EQ(p.tabs[0], vesk_rect(11, 1, 121, 17));
  EXPECT_EQ(p.tabs[1], vesk_rect(11 + 123, 1, 121, 17));
  for (int i = 0; i < 20; i++)
    say(("c" + std::to_string(i)).c_str(), "x");
  p = m.place(10, 0, 600, 200, 108, 13);
  // 22 channels ("(all)", gossip and c0 to c19) share l: 582 / 22 = 26, less 2, gives 24.
  EXPECT_EQ(p.tabs[0].width, l / 22 - 2);
  // A 1 x 1 rectangle still yields a tab and a display at least one pixel in size.
  p = m.place(0, 0, 1, 1, 108, 13);
  EXPECT_GE(p.tabs[0].width, 1);
  EXPECT_GE(p.display.height, 1);
}

TEST_F(ChannelModel, ServerCannotMakeChannelsWithoutEnd) {
  scoped_debug_log log(1);
  for (int i = 0; i < VESK_CHANNEL_LIMIT; i++)
    say(("c" + std::to_string(i)).c_str(), "x");
  // The limit counts the named channels; "(all)" makes one more.
  ASSERT_EQ(m.channels.size(), (size_t)VESK_CHANNEL_LIMIT + 1);
  for (int i = 0; i < 5; i++) {
    m.divert(("extra" + std::to_string(i)).c_str());
    // "(all)" takes it, and so must the main display.
    EXPECT_FALSE(m.display_text("overflow\n", 9));
    m.end_divert();
  }
  EXPECT_EQ(m.channels.size(), (size_t)VESK_CHANNEL_LIMIT + 1);
  EXPECT_EQ(log.count("more than 64 channels"), 1);
  EXPECT_EQ(log.count("null divert channel"), 0);
  const std::string &all = views.text["(all)"];
  EXPECT_NE(all.find("overflow\noverflow\n"), std::string::npos);
  // Known channels still work.
  say("c3", "still\n");
  EXPECT_NE(views.text["c3"].find("still"), std::string::npos);
}

// A diversion to "(all)" itself creates no second channel and writes the text only once.
TEST_F(ChannelModel, DivertingToAllWritesItOnce) {
  say("(all)", "once\n");
  EXPECT_EQ(m.channels.size(), 1u);
  EXPECT_EQ(views.text["(all)"], " \nTabbed display for all channels combined.\nonce\n");
}

} // namespace
