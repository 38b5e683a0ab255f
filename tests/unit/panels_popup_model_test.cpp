// Unit tests of the popup manager's model: the "window_create" reader and its four messages,
// creation limits, opening and closing with what the server receives, numbering, the menu model,
// off-screen positions and the saved geometry.
#include "config/settings.h"
#include "current_config_fixture.h"
#include "log_fixture.h"
#include "panels/panel_text.h"
#include "panels/popup_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records what the model asks of a popup. fit_to_text takes 7 pixels per column and 13 per row
// plus 6, with each count raised to at least 1, so 40 columns are 280 wide.
struct fake_view : vesk_popup_view {
  bool shown = false;
  int state = 0, x = 0, y = 0, width = 300, height = 200;
  int fitted_columns = -1, fitted_rows = -1;
  bool is_shown() override { return shown; }
  void show(bool on) override { shown = on; }
  void set_button_state(int s) override { state = s; }
  void get_geometry(int &gx, int &gy, int &gw, int &gh) override { gx = x, gy = y, gw = width, gh = height; }
  void move(int nx, int ny) override { x = nx, y = ny; }
  void resize(int w, int h) override { width = w, height = h; }
  void fit_to_text(int columns, int rows) override {
    fitted_columns = columns, fitted_rows = rows;
    width = 7 * (columns < 1 ? 1 : columns);
    height = 13 * (rows < 1 ? 1 : rows) + 6;
  }
};

// sent keeps the commands in order. The 1280 x 1024 screen is what the off-screen log messages
// cite.
struct fake_host : vesk_popup_host {
  std::vector<std::string> sent;
  int menu_changes = 0, button_changes = 0, focus = 0;
  std::unique_ptr<vesk_popup_view> create_view(const vesk_popup_entry &) override {
    return std::unique_ptr<vesk_popup_view>(new fake_view);
  }
  void send_command(const char *text, int) override { sent.push_back(text); }
  void screen_size(int &w, int &h) override { w = 1280, h = 1024; }
  void focus_input() override { focus++; }
  void menu_changed() override { menu_changes++; }
  void buttons_changed() override { button_changes++; }
};

// The static_cast relies on fake_host::create_view, which makes only fake_view objects.
fake_view &view_of(vesk_popup_entry *e) { return *static_cast<fake_view *>(e->view.get()); }

// A valid request: name, title, "40 10" as columns and rows, the command "show <name>", then a
// line of options.
std::string payload(const char *name, const char *options = "") {
  return std::string(name) + "\nTitle of " + name + "\n40 10\nshow " + name + "\n" + options;
}

class PopupModel : public with_fresh_config {
protected:
  fake_host host;
  vesk_popup_model model{host};
};

// Each payload stops one line earlier, and the message names the first line missing. No popup is
// made, and the menu keeps its single not-connected item.
TEST_F(PopupModel, MalformedPayloadsLogTheirLineAndCreateNothing) {
  const struct {
    const char *payload, *message;
  } cases[] = {
      {"who", "no name."},
      {"who\nWho is on", "no title."},
      {"who\nWho is on\n40 10", "no size."},
      {"who\nWho is on\n40 10\nwho", "no command."},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.payload);
    scoped_debug_log log(2);
    EXPECT_EQ(model.create_window(c.payload), nullptr);
    EXPECT_EQ(log.count(std::string("Error in vesk_popup_manager::create_window(), ") + c.message), 1);
  }
  EXPECT_TRUE(model.buttons.empty());
  EXPECT_EQ(model.menu_items()[0].id, VESK_POPUP_MENU_NOT_CONNECTED);
}

TEST_F(PopupModel, ReaderTakesSizeCommandAndOptions) {
  vesk_window_create_request r;
  // In " 12 x" the columns read 12 and the rows, not a number, read 0. Two of the three options
  // are set.
  ASSERT_EQ(vesk_read_window_create("n\nt\n 12 x\ncmd\nnowrap menuonly", r), 1);
  EXPECT_EQ(r.columns, 12);
  EXPECT_EQ(r.rows, 0);
  EXPECT_STREQ(r.command, "cmd");
  EXPECT_EQ(r.nowrap + r.menuonly + r.noscroll, 2);
  // A command beginning "//" is kept as empty. A 700-byte command is cut to 400.
  ASSERT_EQ(vesk_read_window_create("n\nt\n1 1\n//quit\n", r), 1);
  EXPECT_STREQ(r.command, "");
  std::string long_command = "n\nt\n1 1\n" + std::string(700, 'c') + "\n";
  ASSERT_EQ(vesk_read_window_create(long_command.c_str(), r), 1);
  EXPECT_EQ(std::string(r.command), std::string(400, 'c'));
}

// A second request with the same name returns nullptr, and the first popup keeps its command and
// the 40 x 10 fit.
TEST_F(PopupModel, DuplicateNameKeepsTheFirstDefinition) {
  vesk_popup_entry *first = model.create_window(payload("who").c_str());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(model.create_window("who\nOther\n1 1\nother\n"), nullptr);
  EXPECT_EQ(model.lookup("who"), first);
  EXPECT_STREQ(first->command, "show who");
  EXPECT_EQ(view_of(first).fitted_columns, 40);
  EXPECT_EQ(view_of(first).fitted_rows, 10);
}

// Opening sends "qvclwindow open" followed by the popup's own command, and closing sends
// "qvclwindow close". Focus goes back to the input after each toggle.
TEST_F(PopupModel, OpenAndCloseTellTheServer) {
  vesk_popup_entry *who = model.create_window(payload("who").c_str());
  model.toggle(*who);
  EXPECT_TRUE(view_of(who).shown);
  EXPECT_EQ(view_of(who).state, 1);
  EXPECT_TRUE(model.menu_items()[0].checked);
  model.toggle(*who);
  EXPECT_FALSE(view_of(who).shown);
  EXPECT_EQ(view_of(who).state, 0);
  EXPECT_FALSE(model.menu_items()[0].checked);
  EXPECT_EQ(host.sent, (std::vector<std::string>{"qvclwindow open who", "show who", "qvclwindow close who"}));
  EXPECT_EQ(host.focus, 2);
}

// The saved places are applied when the popup is opened. -500 and 1200 for x, and -1 and 1010 for
// y, are moved to 48 and logged; x -149 with y 1003 is kept.
TEST_F(PopupModel, PositionsOffScreenAreResetWhenOpened) {
  const struct {
    int x, y, want_x, want_y;
    const char *message;
  } cases[] = {
      {-500, 100, 48, 100, "X value -500 too near display edge 1280"},
      {1200, 100, 48, 100, "X value 1200 too near display edge 1280"},
      {100, -1, 100, 48, "Y value -1 too near display edge 1024"},
      {100, 1010, 100, 48, "Y value 1010 too near display edge 1024"},
      {-149, 1003, -149, 1003, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.x);
    vesk_popup_geometry record("edge");
    record.x = c.x, record.y = c.y, record.width = 300, record.height = 200;
    vesk_config::set_popup_geometry(record);
    scoped_debug_log log(2);
    vesk_popup_entry *e = model.create_window(payload("edge").c_str());
    ASSERT_NE(e, nullptr);
    // The saved 300 wins over the 280 that 40 columns would give.
    EXPECT_EQ(view_of(e).width, 300); // the saved size, not the requested one
    model.toggle(*e);
    EXPECT_EQ(view_of(e).x, c.want_x);
    EXPECT_EQ(view_of(e).y, c.want_y);
    if (c.message)
      EXPECT_TRUE(log.contains(c.message)) << log.text();
    else
      EXPECT_FALSE(log.contains("too near"));
    // Clears the popups so the next case can create "edge" again from its new saved record.
    model.destroy_all();
  }
}

// Numbers count the buttons, newest first, then the menu-only popups: 1 is C, 2 is A, 3 is B. Menu
// ids follow creation order from 94 (A 94, B 95, C 96), whatever the kind.
TEST_F(PopupModel, NumberingCountsButtonsThenMenuOnlyNewestFirst) {
  vesk_popup_entry *a = model.create_window(payload("A").c_str());
  vesk_popup_entry *b = model.create_window(payload("B", "menuonly").c_str());
  vesk_popup_entry *c = model.create_window(payload("C").c_str());
  EXPECT_EQ(model.buttons, (std::vector<vesk_popup_entry *>{c, a}));
  EXPECT_EQ(model.menu_only, (std::vector<vesk_popup_entry *>{b}));
  const struct {
    int n;
    vesk_popup_entry *opened;
  } keys[] = {{1, c}, {2, a}, {3, b}};
  for (const auto &k : keys) {
    ASSERT_TRUE(model.toggle_number(k.n, 2));
    EXPECT_TRUE(view_of(k.opened).shown) << k.n;
  }
  EXPECT_FALSE(model.toggle_number(4, 2));
  // A second argument of 0 is refused as offline.
  EXPECT_FALSE(model.toggle_number(1, 0)); // not while offline
  EXPECT_TRUE(view_of(c).shown);
  // Menu items bear the names, newest at the top, ids by creation order.
  std::vector<vesk_popup_menu_item> items = model.menu_items();
  ASSERT_EQ(items.size(), 5u);
  EXPECT_STREQ(items[0].label.c_str(), "C");
  EXPECT_EQ(items[0].id, 96);
  EXPECT_STREQ(items[2].label.c_str(), "A");
  EXPECT_EQ(items[2].id, 94);
  EXPECT_EQ(items[3].kind, vesk_menu_separator);
  EXPECT_EQ(items[4].id, VESK_POPUP_MENU_RESET);
  EXPECT_STREQ(items[4].label.c_str(), "&Reset Window Positions");
  // A was opened by its number, so its id closes it; 97 belongs to no popup.
  ASSERT_TRUE(model.menu_command(94));
  EXPECT_FALSE(view_of(a).shown);
  ASSERT_TRUE(model.menu_command(95));
  EXPECT_FALSE(view_of(b).shown);
  EXPECT_FALSE(model.menu_command(97));
}

// Names become literal menu text: "&" is doubled; tabs and control characters are removed; and an
// empty result becomes one space.
TEST_F(PopupModel, MenuShowsNamesAsTextNeverAsMnemonicsOrAccelerators) {
  const struct {
    const char *name, *label;
  } cases[] = {
      {"R&D", "R&&D"},
      {"&&", "&&&&"},
      // A tab would make the rest a keyboard accelerator of the main window.
      {"who\tCtrl+Q", "whoCtrl+Q"},
      {"a\rb\x7f" "c\x1b[1m", "abc[1m"},
      // C1 controls in the reading the toolkit gives: a UTF-8 pair, or bytes of other text.
      {"x\xc2\x85y\xc3\xa9", "xy\xc3\xa9"},
      {"x\xc2\x85y\xe9", "x\xc2y\xe9"},
      {"\xc0\x85", "\xc0"},
      // Other text keeps its bytes: the toolkit side reads them one per character.
      {"caf\xe9", "caf\xe9"},
      // Nothing left to show: one space, as the toolkit takes no empty label.
      {"\t", " "},
      {"", " "},
  };
  for (const auto &c : cases)
    ASSERT_NE(model.create_window((std::string(c.name) + "\nTitle\n40 10\nlook\n").c_str()), nullptr) << c.name;
  std::vector<vesk_popup_menu_item> items = model.menu_items();
  ASSERT_EQ(items.size(), sizeof cases / sizeof cases[0] + 2);
  // Newest at the top.
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    // The cases are read backwards, because the newest popup is at the top of the menu.
    const auto &c = cases[sizeof cases / sizeof cases[0] - 1 - i];
    EXPECT_EQ(std::string(items[i].label.c_str()), std::string(c.label)) << c.name;
  }
  // The popup keeps its own name for the server.
  ASSERT_TRUE(model.menu_command(VESK_POPUP_MENU_FIRST_ID));
  EXPECT_EQ(host.sent[0], "qvclwindow open R&D");
}

// 3500 "&" become 2999 pairs, 5998 bytes; another pair would exceed the 5999 bytes. "aa" plus 2998
// two-byte characters also ends at 5998. A null name gives one space.
TEST(PopupMenuLabel, CutOnlyBetweenWholeCharacters) {
  vesk_fixed_text label;
  // Doubled "&" never splits: 2999 pairs fill 5998 of the 5999 bytes.
  vesk_menu_label_from_server(std::string(3500, '&').c_str(), label);
  EXPECT_EQ(label.length, 5998);
  // A UTF-8 name is cut before a character that does not fit whole.
  std::string name = "aa";
  for (int i = 0; i < 3000; i++)
    name += "\xc3\xa9";
  vesk_menu_label_from_server(name.c_str(), label);
  EXPECT_EQ(label.length, 5998);
  EXPECT_EQ(std::string(label.c_str()).substr(5996), "\xc3\xa9");
  vesk_menu_label_from_server(nullptr, label);
  EXPECT_STREQ(label.c_str(), " ");
}

// Of 70 requests, only VESK_POPUP_LIMIT are kept. The menu holds 16 plus a separator and the reset
// item, 18 in all. Each popup past the sixteenth gets menu id 0 and logs once, and the over-limit
// message is logged only once.
TEST_F(PopupModel, MenuTakesSixteenAndServerCannotMakeWindowsWithoutEnd) {
  scoped_debug_log log(2);
  for (int i = 0; i < 70; i++)
    model.create_window(payload(("p" + std::to_string(i)).c_str()).c_str());
  EXPECT_EQ(model.buttons.size(), (size_t)VESK_POPUP_LIMIT);
  EXPECT_EQ(model.menu_items().size(), 18u);
  EXPECT_EQ(model.lookup("p16")->menu_id, 0); // works from its button only
  EXPECT_EQ(log.count("vesk_mw::add_popup_menu_item : too many popup windows!"), VESK_POPUP_LIMIT - 16);
  EXPECT_EQ(log.count("more than 64 popup windows"), 1);
  EXPECT_EQ(model.lookup("p64"), nullptr);
}

// Every connection names VESK_POPUP_LIMIT new popups. The saved records stop at record_limit, the
// trim is logged once, and the newest name sits at the front.
TEST_F(PopupModel, SavedPlacesStayBoundedAcrossConnections) {
  scoped_debug_log log(1);
  // A server that names new popups on every connection.
  for (int connection = 0; connection < 5; connection++) {
    for (int i = 0; i < VESK_POPUP_LIMIT; i++)
      model.create_window(payload(("c" + std::to_string(connection) + "p" + std::to_string(i)).c_str()).c_str());
    model.destroy_all();
  }
  EXPECT_EQ((int)config->popup_windows.size(), vesk_popup_geometry::record_limit);
  EXPECT_EQ(log.count("forgetting the oldest"), 1);
  // The newest are the ones kept.
  EXPECT_STREQ(config->popup_windows.front().name, "c4p63");
}

// save_geometry keeps the place and size and the requested 40 columns. reset_positions moves every
// popup, menu-only ones too, to 48, 48, refits it to its text (7 * 40 = 280) and zeroes its saved
// size.
TEST_F(PopupModel, GeometryIsSavedResetAndForgottenSize) {
  vesk_popup_entry *who = model.create_window(payload("who").c_str());
  vesk_popup_entry *score = model.create_window(payload("score", "menuonly").c_str());
  view_of(who).move(300, 200);
  view_of(who).resize(500, 400);
  model.save_geometry();
  vesk_popup_geometry saved = vesk_config::get_popup_geometry("who");
  EXPECT_EQ(saved.x, 300);
  EXPECT_EQ(saved.width, 500);
  EXPECT_EQ(saved.requested_width, 40);

  model.reset_positions();
  for (vesk_popup_entry *e : {who, score}) {
    EXPECT_EQ(view_of(e).x, 48);
    EXPECT_EQ(view_of(e).y, 48);
    EXPECT_EQ(view_of(e).width, 7 * 40);
    vesk_popup_geometry r = vesk_config::get_popup_geometry(e->name.c_str());
    EXPECT_EQ(r.width, 0);
    EXPECT_EQ(r.height, 0);
  }

  view_of(who).move(600, 500);
  // destroy_all saves the current place and empties the model; the menu falls back to a disabled
  // "Not Connected" item, and the menu ids restart at 94.
  model.destroy_all();
  EXPECT_EQ(vesk_config::get_popup_geometry("who").x, 600);
  std::vector<vesk_popup_menu_item> items = model.menu_items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_STREQ(items[0].label.c_str(), "Not Connected");
  EXPECT_FALSE(items[0].enabled);
  EXPECT_EQ(model.lookup("who"), nullptr);
  // Next connection: ids start at 94 again and the saved place is used.
  vesk_popup_entry *again = model.create_window(payload("who").c_str());
  EXPECT_EQ(again->menu_id, 94);
  EXPECT_EQ(view_of(again).x, 600);
}

} // namespace
