// The menu tree as the player sees it (labels, ids, kinds, in order), check and radio items
// against their settings and marks, the font size limits, the quit and disconnect decisions in
// every connection state, and the confirmation dialogs with the lines their buttons send.
#include "app/exit_dialogs.h"
#include "ui/menu_table.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "config/settings.h"
#include "input/key_table.h"
#include "panels/popup_model.h"
#include "log_fixture.h"

namespace {

// Gives short names for the item kinds so flatten() lines read as in the expected list. A kind not
// named here shows as "?", and no expected line holds that.
std::string kind_name(vesk_menu_kind kind) {
  switch (kind) {
  case vesk_menu_normal: return "normal";
  case vesk_menu_check: return "check";
  case vesk_menu_radio: return "radio";
  case vesk_menu_separator: return "-";
  default: return "?";
  }
}

// "Menu/Submenu: id label kind" per item, separators as "Menu: -".
std::vector<std::string> flatten() {
  // path holds the labels of the menus and submenus that are open at the current item, outermost
  // first.
  std::vector<std::string> out, path;
  for (int i = 0; i < vesk_menu_item_count; i++) {
    const vesk_menu_item &m = vesk_menu_items[i];
    // Begin and submenu entries open a level and produce no line of their own. Their labels appear
    // only as the path in front of each item.
    if (m.kind == vesk_menu_begin || m.kind == vesk_menu_submenu) {
      path.push_back(m.label);
      continue;
    }
    // An end entry closes the innermost open level.
    if (m.kind == vesk_menu_end) {
      path.pop_back();
      continue;
    }
    // Joins the open labels with "/", so "&Preferences" then "Layout" gives "&Preferences/Layout".
    std::string where;
    for (const std::string &p : path)
      where += (where.empty() ? "" : "/") + p;
    // Separators print no id or label. Other items add " disabled" only when they are not enabled,
    // as the Popups placeholder 110 is.
    if (m.kind == vesk_menu_separator)
      out.push_back(where + ": -");
    else
      out.push_back(where + ": " + std::to_string(m.id) + " " + m.label + " " + kind_name(m.kind) +
                    (m.enabled ? "" : " disabled"));
  }
  // Each begin and submenu entry needs a matching end, or a level would still be on path here.
  EXPECT_TRUE(path.empty()) << "every menu is closed";
  return out;
}

// The whole tree is compared as one list, so a moved, renamed, renumbered or retyped item shows up
// as a mismatch.
TEST(MenuTable, EveryItemInOrder) {
  const std::vector<std::string> expected = {
      "&File: 1 &Connect normal", "&File: 2 &Disconnect normal", "&File: -", "&File: 3 &Save Logfile normal",
      "&File: 120 L&og This Session check", "&File: -", "&File: 122 &Find... normal", "&File: 6 C&lear Scrollback normal", "&File: -", "&File: 4 Save and &Quit normal",
      "&File: 5 Q&uit normal",
      "&Preferences/Layout: 7 Embedded radio", "&Preferences/Layout: 8 Left Top radio",
      "&Preferences/Layout: 9 Left Bottom radio",
      "&Preferences/Group Display: 19 Off radio", "&Preferences/Group Display: 21 Vertical radio",
      "&Preferences/Group Display: 20 Horizontal radio", "&Preferences/Group Display: -",
      "&Preferences/Group Display: 22 Bar Invert check",
      "&Preferences: 14 &Status Bar check", "&Preferences: 15 S&ky Bar check", "&Preferences: 16 HP Bar check",
      "&Preferences: 18 Enemy HP Bar check", "&Preferences: 17 E&xp Bar check",
      "&Preferences: 25 Show &Color Flash Events check", "&Preferences: 23 Tabbed &Channel Window check",
      "&Preferences: 24 D&uplicate Channel Sends in Main Window check", "&Preferences: 10 &Popup Buttons check",
      "&Preferences: 13 &Function Key Buttons check", "&Preferences: 12 &Direction Buttons check",
      "&Preferences: 11 &Hint Buttons check", "&Preferences: 26 Select &Last Command check",
      "&Preferences: 28 &Enable Local Echo check", "&Preferences: 27 Command Separator check",
      "&Preferences: 29 Move Using &Number Pad check", "&Preferences: 30 Main Scrollbar check",
      "&Preferences: 31 Locking Scrollback check",
      "&Preferences/Scrollback Lines: 123 Unlimited radio", "&Preferences/Scrollback Lines: 124 10 000 radio",
      "&Preferences/Scrollback Lines: 125 50 000 radio", "&Preferences/Scrollback Lines: 126 100 000 radio",
      "&Preferences/Scrollback Lines: 127 500 000 radio", "&Preferences: 32 Enable URL Linking check",
      "&Preferences: 121 Speak &Incoming Text check", "&Preferences: 34 Enable Sounds check",
      "&Preferences: 35 Use Default Preferences normal",
      "&Themes/Button Colors: 45 Red radio", "&Themes/Button Colors: 46 Brown radio",
      "&Themes/Button Colors: 47 Yellow radio", "&Themes/Button Colors: 48 YGreen radio",
      "&Themes/Button Colors: 49 Green radio", "&Themes/Button Colors: 50 Cyan radio",
      "&Themes/Button Colors: 51 Blue radio", "&Themes/Button Colors: 52 Purple radio",
      "&Themes/Button Colors: 53 Grey radio",
      "&Themes/Background Colors: 36 Red radio", "&Themes/Background Colors: 37 Brown radio",
      "&Themes/Background Colors: 38 Yellow radio", "&Themes/Background Colors: 39 YGreen radio",
      "&Themes/Background Colors: 40 Green radio", "&Themes/Background Colors: 41 Cyan radio",
      "&Themes/Background Colors: 42 Blue radio", "&Themes/Background Colors: 43 Purple radio",
      "&Themes/Background Colors: 44 Grey radio",
      "&Themes/Background Styles: 54 None radio", "&Themes/Background Styles: 55 Solid radio",
      "&Themes/Background Styles: 56 Maze1 radio", "&Themes/Background Styles: 57 Maze2 radio",
      "&Themes/Background Styles: 58 Maze3 radio", "&Themes/Background Styles: 59 Bubbles radio",
      "&Themes: 60 Default Color/Background normal", "&Themes: -",
      "&Themes/Font Colors: 61 Default radio", "&Themes/Font Colors: 62 ZMud Font Colors radio",
      "&Themes/Font Colors: 63 GMud Font Colors radio", "&Themes/Font Colors: 64 Bright Font Colors radio",
      "&Themes: 65 Bigger Font normal", "&Themes: 66 Smaller Font normal", "&Themes: 33 Compact Font check",
      "&Themes: -", "&Themes: 67 Change &Font normal", "&Themes: 68 Change &Button Font normal",
      "&Popups: 110 Not Connected normal disabled",
      "&Maps: 83 &Online Maps normal", "&Maps: -", "&Maps: 69 &Automap check", "&Maps: 70 Docked Map check",
      "&Maps: -", "&Maps: 71 Big Map normal", "&Maps: 72 Medium Map normal", "&Maps: 73 Small Map normal",
      "&Maps: -", "&Maps: 74 Increase Map Size normal", "&Maps: 75 Decrease Map Size normal",
      "Online &Info: 79 Quorveth &Web Site normal", "Online &Info: 80 Player &Forums normal",
      "Online &Info: 82 &Help Search normal", "Online &Info: -", "Online &Info: 83 &Maps normal",
      "Online &Info: 86 &Quests normal", "Online &Info: 85 S&pells and Skills normal",
      "Online &Info: 84 &Shops and Stores normal", "Online &Info: -", "Online &Info: 88 Game &Rules normal",
      "Online &Info: 89 All &Commands normal", "Online &Info: 90 S&ocials normal",
      "Online &Info: 91 F.A.&Q. normal", "Online &Info: -", "Online &Info: 92 Recent &Changes normal",
      "&Help: 76 &Keyboard Shortcuts normal", "&Help: 77 &Basic Commands normal",
      "&Help: 78 &More Commands normal", "&Help: -", "&Help: 93 &About normal",
  };
  // Order matters in this comparison: an item that keeps its label and id but changes place still
  // fails.
  EXPECT_EQ(flatten(), expected);
  // Alt+F and one letter reach every File item: two items with one letter only move between them.
  std::string letters;
  // Scans from index 1 up to the first end entry. The letters expected below are those of the
  // eight File items, so this range is the File menu's items.
  for (int i = 1; vesk_menu_items[i].kind != vesk_menu_end; i++)
    if (const char *amp = vesk_menu_items[i].label ? std::strchr(vesk_menu_items[i].label, '&') : nullptr) {
      // Compares the letter after '&' in lower case. The unsigned char cast keeps std::tolower
      // defined for any byte value.
      char letter = (char)std::tolower((unsigned char)amp[1]);
      // A letter already seen in this menu fails, and the failure names that item.
      EXPECT_EQ(letters.find(letter), std::string::npos) << vesk_menu_items[i].label;
      letters += letter;
    }
  // There is one letter per File item, in order: for example c for &Connect, o for L&og This
  // Session, l for C&lear and u for Q&uit.
  EXPECT_EQ(letters, "cdsoflqu");
  // The popups' own menu items take ids of their range: an item of another menu there would also
  // toggle a popup, and the popup's item that menu item's action.
  for (const std::string &item : flatten()) {
    // rfind at position 0 tests for the prefix, so lines under the Popups menu are skipped.
    // Separator lines are skipped too, since they have no id.
    if (item.rfind(vesk_popups_menu_label, 0) == 0 || item.find(": -") != std::string::npos)
      continue;
    // The id follows ": ", and std::stoi stops at the space before the label, so "&File: 120 L&og
    // This Session check" gives 120.
    const int id = std::stoi(item.substr(item.find(": ") + 2));
    // Both ends of the range count as popup ids.
    EXPECT_FALSE(id >= VESK_POPUP_MENU_FIRST_ID && id <= VESK_POPUP_MENU_RESET) << item;
  }
  // No accelerator collides with Control-Q of the input line: menu labels carry no "\t".
  for (int i = 0; i < vesk_menu_item_count; i++)
    if (vesk_menu_items[i].label) {
      EXPECT_EQ(std::string(vesk_menu_items[i].label).find('\t'), std::string::npos);
    }
}

TEST(MenuTable, EveryWebItemHasItsPage) {
  for (int i = 0; i < vesk_menu_item_count; i++)
    if (vesk_menu_items[i].action == vesk_menu_web_link) {
      // Each item whose action is a web link must find a page by its own id.
      EXPECT_NE(vesk_find_web_link(vesk_menu_items[i].id), nullptr) << vesk_menu_items[i].id;
    }
  // Twelve matches the non-separator Online Info items above. &Online Maps under Maps shares id 83
  // with &Maps there.
  EXPECT_EQ(vesk_web_link_count, 12);
}

// Records the marks the setters report.
class mark_host : public vesk_config_host {
public:
  // Every mark a setter reports is kept, in call order.
  void check_menu_item(int id, bool on) override { marks.push_back({id, on}); }
  // True only when the latest mark is this id set to this state. The radio test needs its item's
  // mark to come last.
  bool marked(int id, bool on) const {
    return !marks.empty() && marks.back().first == id && marks.back().second == on;
  }
  // True when any recorded mark matches, for setters that report more than one mark.
  bool any_mark(int id, bool on) const {
    for (const auto &m : marks)
      if (m.first == id && m.second == on)
        return true;
    return false;
  }
  std::vector<std::pair<int, bool>> marks;
};

// Each test gets a fresh character configuration and this host for marks. The configuration in use
// before the test is put back afterwards.
class MenuSettings : public ::testing::Test {
protected:
  void SetUp() override {
    // Kept so TearDown can restore it.
    saved = vesk_config::current_char_cfg;
    // A new default configuration becomes the current one, so settings changed by earlier tests do
    // not change the starting values.
    vesk_config::current_char_cfg = vesk_config::add(*vesk_config::make_fresh());
    // From here on, the setters report their marks to host.
    vesk_config::set_host(&host);
  }
  void TearDown() override {
    // The host is cleared first. host is a member and goes away with the fixture, so no later
    // setter may report to it.
    vesk_config::set_host(nullptr);
    vesk_config::current_char_cfg = saved;
  }
  mark_host host;
  vesk_config *saved = nullptr;
};

// Automap and Docked Map run their own handlers; their settings' setters keep the marks.
void (*setter_of(const vesk_menu_item &m))(int) {
  // Ids 69 and 70 are Automap and Docked Map in the expected tree.
  if (m.id == 69)
    return vesk_config::set_automap_display;
  if (m.id == 70)
    return vesk_config::set_automap_docked;
  // Font Colors radio items use their setting's setter rather than m.set.
  if (m.action == vesk_menu_font_colors)
    return vesk_config::set_font_colors_setting;
  // All other items use the setter in their table entry, which the tests below require to be
  // non-null.
  return m.set;
}

TEST_F(MenuSettings, CheckItemsToggleTheirSettingAndTheMarkFollows) {
  int checks = 0;
  for (int i = 0; i < vesk_menu_item_count; i++) {
    const vesk_menu_item &m = vesk_menu_items[i];
    if (m.kind != vesk_menu_check)
      continue;
    checks++;
    ASSERT_NE(m.get, nullptr) << m.id;
    ASSERT_NE(setter_of(m), nullptr) << m.id;
    for (int round = 0; round < 2; round++) {
      // Flips the current value. Two rounds take each item both ways and back: an item that starts
      // off is set to 1, then to 0.
      int next = m.get() ? 0 : 1;
      // Marks are cleared before each change so any_mark sees only the marks from this change.
      host.marks.clear();
      setter_of(m)(next);
      EXPECT_EQ(m.get(), next) << m.label;
      // The setter must have reported this item's mark in its new state.
      EXPECT_TRUE(host.any_mark(m.id, next != 0)) << m.label << " to " << next;
    }
  }
  // 26 is the number of check items in the expected tree: one in File, Bar Invert, 21 in
  // Preferences, Compact Font and the two map checks.
  EXPECT_EQ(checks, 26);
}

TEST_F(MenuSettings, RadioItemsChooseTheirValueAndTheMarkFollows) {
  for (int i = 0; i < vesk_menu_item_count; i++) {
    const vesk_menu_item &m = vesk_menu_items[i];
    if (m.kind != vesk_menu_radio)
      continue;
    void (*set)(int) = setter_of(m);
    ASSERT_NE(set, nullptr) << m.id;
    set(-1); // a value without an item, so the next call is a change
    // Marks are cleared after the -1 so only the marks from choosing m.value are looked at.
    host.marks.clear();
    set(m.value);
    EXPECT_EQ(m.get(), m.value) << m.label;
    // marked() needs this item, turned on, to be the last mark reported.
    EXPECT_TRUE(host.marked(m.id, true)) << m.label << " (" << m.id << ")";
  }
}

TEST_F(MenuSettings, MarksOfEveryItemFollowTheConfigurationAtOnce) {
  // Reports the marks of all items from the fresh configuration in one call.
  vesk_config::check_all_menu_items();
  for (int i = 0; i < vesk_menu_item_count; i++) {
    const vesk_menu_item &m = vesk_menu_items[i];
    // Each check item except id 34, Enable Sounds, must have a mark that matches its current
    // value.
    if (m.kind == vesk_menu_check && m.id != 34) {
      EXPECT_TRUE(host.any_mark(m.id, m.get() != 0)) << m.label;
    }
    // In each radio group only the item whose value is current must be marked on. No mark is
    // required for the others.
    if (m.kind == vesk_menu_radio && m.get() == m.value) {
      EXPECT_TRUE(host.any_mark(m.id, true)) << m.label;
    }
  }
}

TEST(MenuFonts, BiggerAndSmallerStopAtThree) {
  struct row {
    int size, delta, expected;
  } rows[] = {{8, 1, 9}, {8, -1, 7}, {4, -1, 3}, {3, -1, 3}, {3, 1, 4}};
  for (const row &r : rows)
    EXPECT_EQ(vesk_step_font_size(r.size, r.delta), r.expected) << r.size << " " << r.delta;
}

// The rows cover quit, save and quit, and disconnect in each state. For each one the dialog, the
// line sent, exit at once and the message are all checked.
TEST(MenuExit, QuitSaveAndQuitAndDisconnectInEachConnectionState) {
  // These are the connection states as the decision functions take them; the numbers are passed on
  // directly as state.
  const int offline = 0, creating = 1, playing = 2, logging_off = 3;
  struct row {
    const char *name;
    // Each row names which of the three decisions it runs.
    vesk_exit_step (*decide)(bool, int);
    bool connected;
    int state;
    int dialog;
    const char *send;
    bool exit_now;
    const char *message;
  } rows[] = {
      {"quit unconnected", vesk_verify_program_exit, false, offline, vesk_no_dialog, nullptr, true, nullptr},
      {"quit connected, not logged in", vesk_verify_program_exit, true, offline, vesk_no_dialog, nullptr, true, nullptr},
      {"quit creating", vesk_verify_program_exit, true, creating, vesk_newbie_quit, nullptr, false, nullptr},
      {"quit playing", vesk_verify_program_exit, true, playing, vesk_pgm_exit, "quit -check", false, nullptr},
      {"quit logging off", vesk_verify_program_exit, true, logging_off, vesk_no_dialog, nullptr, true, nullptr},
      {"quit stale playing state", vesk_verify_program_exit, false, playing, vesk_no_dialog, nullptr, true, nullptr},
      {"save+quit unconnected", vesk_menu_file_save_and_quit, false, offline, vesk_no_dialog, nullptr, true, nullptr},
      {"save+quit creating", vesk_menu_file_save_and_quit, true, creating, vesk_newbie_quit, nullptr, false, nullptr},
      {"save+quit playing", vesk_menu_file_save_and_quit, true, playing, vesk_save_quit, nullptr, false, nullptr},
      {"save+quit logging off", vesk_menu_file_save_and_quit, true, logging_off, vesk_no_dialog, nullptr, true,
       nullptr},
      {"disconnect unconnected", vesk_menu_file_disconnect, false, offline, vesk_no_dialog, nullptr, false,
       "\nYou are not connected to the server.\n"},
      {"disconnect before log-in", vesk_menu_file_disconnect, true, offline, vesk_no_dialog, "//disconnect", false,
       nullptr},
      {"disconnect creating", vesk_menu_file_disconnect, true, creating, vesk_newbie_disconnect, nullptr, false,
       nullptr},
      {"disconnect playing", vesk_menu_file_disconnect, true, playing, vesk_disconnect, nullptr, false, nullptr},
      {"disconnect logging off", vesk_menu_file_disconnect, true, logging_off, vesk_no_dialog, "//disconnect", false,
       nullptr},
  };
  for (const row &r : rows) {
    // Runs the row's decision with its connection flag and state. For example, not connected with
    // state 2 exits at once, so the flag outranks a leftover playing state.
    vesk_exit_step step = r.decide(r.connected, r.state);
    EXPECT_EQ(step.dialog, r.dialog) << r.name;
    // A null send or message is shown as "-" on both sides, since a std::string cannot be built
    // from a null pointer.
    EXPECT_EQ(std::string(step.send ? step.send : "-"), std::string(r.send ? r.send : "-")) << r.name;
    EXPECT_EQ(step.exit_now, r.exit_now) << r.name;
    EXPECT_EQ(std::string(step.message ? step.message : "-"), std::string(r.message ? r.message : "-")) << r.name;
  }
}

// Records what a dialog button does instead of doing it.
class recording_actions : public vesk_dialog_actions {
public:
  // Each line is written with "|" after it, plus "[echo]" when echo is nonzero, so a record
  // starting "|recall|" began by sending an empty line.
  void send_command(const char *text, int echo) override { record += std::string(text) + (echo ? "[echo]" : "") + "|"; }
  // Ending the program is recorded as EXIT|.
  void system_shutdown_handler() override { record += "EXIT|"; }
  std::string record;
};

// Each dialog's title, message and buttons are compared in order, then each button is pressed on
// its own.
TEST(MenuDialogs, TextsButtonsAndWhatEachButtonSends) {
  struct button_row {
    const char *label;
    vesk_dialog_role role;
    const char *does; // lines sent, "|"-terminated, then EXIT when the program ends
    const char *log;
  };
  struct dialog_row {
    vesk_dialog_kind kind;
    const char *title;
    const char *message;
    std::vector<button_row> buttons;
  } rows[] = {
      {vesk_newbie_quit,
       "Quit Quorveth?",
       "Your new character is not yet fully created.\nIf you quit now, your work may be lost.\n\nAre you sure?",
       {{"&Quit", vesk_role_ok, "EXIT|", "vesk_newbie_quit_dialog::quit_handler()\n"},
        {"&Cancel", vesk_role_cancel, "", nullptr}}},
      {vesk_save_quit,
       "Save and Leave Quorveth?",
       "Log off and save your character?",
       {{"&Save and Quit", vesk_role_ok, "|recall|quit -f|recall|quit -f|", "vesk_save_quit_dialog::logoff_handler()\n"},
        {"&Cancel", vesk_role_cancel, "", nullptr}}},
      {vesk_pgm_exit,
       "Logoff Warning",
       "You are currently connected to the game.\n\nLog off and save your character?",
       {{"&Logoff", vesk_role_ok, "|recall|quit -f|recall|quit -f|", "vesk_pgm_exit_dialog::logoff_handler()\n"},
        {"&Exit Program", vesk_role_no, "EXIT|", "vesk_pgm_exit_dialog::quit_handler()\n"},
        {"&Cancel", vesk_role_cancel, "", nullptr}}},
      {vesk_newbie_disconnect,
       "Disconnect Warning",
       "If you disconnect now, your new character may be lost!\n\nAre you sure?",
       {{"&Disconnect", vesk_role_ok, "//disconnect|", "vesk_newbie_disconnect_dialog::disconnect_handler()\n"},
        {"&Cancel", vesk_role_cancel, "", nullptr}}},
      {vesk_disconnect,
       "Disconnect Warning",
       "You are currently connected to the game.\n\nIf possible, you should 'recall' and 'quit'\nto log off your "
       "character instead of disconnecting.\nOtherwise, your character may be stranded in\nthe game world without "
       "you controlling it.\n\nTo try to log off the game, click the 'Logoff' button.\nIf you really just want to "
       "disconnect, click 'Disconnect'.",
       {{"&Logoff", vesk_role_ok, "|recall|quit|recall|quit[echo]|", "vesk_disconnect_dialog::logoff_handler()\n"},
        {"&Disconnect", vesk_role_no, "//disconnect|", "vesk_disconnect_dialog::disconnect_handler()\n"},
        {"&Cancel", vesk_role_cancel, "", nullptr}}},
  };
  for (const dialog_row &d : rows) {
    // Dialogs are looked up by their kind.
    const vesk_dialog_form &form = vesk_dialogs[d.kind];
    EXPECT_STREQ(form.title, d.title);
    EXPECT_STREQ(form.message, d.message);
    // ASSERT stops this dialog if the counts differ, before d.buttons is read past its end.
    ASSERT_EQ(form.button_count, (int)d.buttons.size()) << d.title;
    for (int b = 0; b < form.button_count; b++) {
      const button_row &want = d.buttons[(size_t)b];
      EXPECT_STREQ(form.buttons[b].label, want.label);
      EXPECT_EQ(form.buttons[b].role, want.role) << want.label;
      // A fresh log for each button, so the check below sees only that button's handler lines.
      scoped_debug_log log;
      recording_actions actions;
      // Runs the button through recording_actions, so nothing is sent and the test program keeps
      // running.
      vesk_run_dialog_button(form.buttons[b], actions);
      EXPECT_EQ(actions.record, want.does) << d.title << " / " << want.label;
      // Buttons with a log line must write it. The others, the Cancel buttons, must write no line
      // containing "handler".
      if (want.log) {
        EXPECT_TRUE(log.contains(want.log)) << want.label;
      } else {
        EXPECT_EQ(log.text().find("handler"), std::string::npos) << want.label;
      }
    }
  }
}

} // namespace
