// Unit tests of the button bars' models: the "bf" and "b" tags, "bclear" and the connection-end
// pair, the 16-pixel gaps of the hint bar, the direction mask, and every "config" row.
#include "config/settings.h"
#include "current_config_fixture.h"
#include "log_fixture.h"
#include "panels/button_bars.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(FkeyBar, TagsDefineClearOrAreRefused) {
  vesk_fkey_model m;
  scoped_debug_log log(2);
  // F3 goes to slot index 2, which is returned. Leading newlines are skipped, and the label ends
  // at the next newline.
  EXPECT_EQ(m.setup_button(3, "\n\nCast magic\nsecond line"), 2);
  EXPECT_STREQ(m.slots[2].label, "Cast magic");
  EXPECT_EQ(m.slots[2].defined, 1);
  // An empty text clears the label and marks the slot undefined, but still returns the slot.
  EXPECT_EQ(m.setup_button(3, ""), 2);
  EXPECT_STREQ(m.slots[2].label, "");
  EXPECT_EQ(m.slots[2].defined, 0);
  // F10 is refused with -1 but logs nothing. Numbers 13 and 0 are refused and logged.
  EXPECT_EQ(m.setup_button(10, "x"), -1);
  EXPECT_EQ(log.count("bogus"), 0);
  EXPECT_EQ(m.setup_button(13, "x"), -1);
  EXPECT_EQ(m.setup_button(0, "x"), -1);
  EXPECT_TRUE(log.contains("Warning in vesk_fkey_manager::setup_button(), requested button number 13 is bogus.  Ignoring."));
  EXPECT_EQ(log.count("bogus"), 2);
  std::string huge(7000, 'L');
  m.setup_button(8, huge.c_str());
  // A 7000-character label is cut to 400.
  EXPECT_EQ(std::string(m.slots[7].label), std::string(400, 'L'));

  char text[8];
  // Commands are one-based and zero-padded to two digits. Captions are one-based.
  vesk_fkey_command(0, text);
  EXPECT_STREQ(text, "f01");
  vesk_fkey_caption(7, text);
  EXPECT_STREQ(text, "F8");
  // Expected numbers: x 10 + 3 + 2 * 44 = 101, y 103, and sides of 41. The call with 5 below still
  // yields a width of 1.
  EXPECT_EQ(vesk_fkey_button_rect(10, 100, 46, 2), vesk_rect(10 + 3 + 2 * 44, 103, 41, 41));
  EXPECT_EQ(vesk_fkey_button_rect(0, 0, 5, 0).width, 1);
}

TEST(FkeyBar, LogInAndDisconnectSetEveryDefinedFlagAndKeepTheLabels) {
  vesk_fkey_model m;
  m.setup_button(1, "Cast magic");
  m.setup_button(3, "");
  for (int flag : {1, 0, 1}) {
    // enable_all sets every slot's defined flag, even the one whose label is empty, and keeps all
    // labels.
    m.enable_all(flag);
    for (int i = 0; i < VESK_FKEY_COUNT; i++)
      EXPECT_EQ(m.slots[i].defined, flag) << "F" << i + 1 << " after enable_all(" << flag << ")";
    EXPECT_STREQ(m.slots[0].label, "Cast magic");
    EXPECT_STREQ(m.slots[2].label, "");
  }
}

TEST(HintBar, TagsGapsClearAndTheConnectionEndPair) {
  vesk_hint_model m;
  scoped_debug_log log(2);
  ASSERT_TRUE(m.setup_button("b4", 4, "Look\nlook"));
  ASSERT_TRUE(m.setup_button("b5", 5, "Look"));
  ASSERT_TRUE(m.setup_button("b6", 6, "Drink\ndrink water"));
  // The number is valid, but the tag "b6t" is refused.
  EXPECT_FALSE(m.setup_button("b6t", 6, "Oops\noops"));
  EXPECT_FALSE(m.setup_button("b13", 13, "x\ny"));
  EXPECT_TRUE(log.contains("Warning in vesk_hint_buttons::setup_button(), requested button number 13 is bogus.  Ignoring."));
  EXPECT_STREQ(m.slots[3].command, "look");
  EXPECT_EQ(m.slots[3].state, 0);
  // A label with a command is enabled (state 0) and highlighted.
  EXPECT_EQ(m.slots[3].highlight, 1);
  EXPECT_STREQ(m.slots[4].label, "");
  // A label without a command line leaves the slot disabled (state 2), with an empty label and no
  // highlight.
  EXPECT_EQ(m.slots[4].state, 2);
  EXPECT_EQ(m.slots[4].highlight, 0);
  EXPECT_STREQ(m.slots[5].command, "drink water");
  // A client command from the server is never put on a button.
  ASSERT_TRUE(m.setup_button("b7", 7, "Log\n//debugfilename /tmp/x"));
  EXPECT_EQ(m.slots[6].state, 2);
  EXPECT_STREQ(m.slots[6].command, "");
  EXPECT_TRUE(log.contains("client command '//debugfilename /tmp/x' refused"));

  vesk_rect r[VESK_HINT_COUNT];
  bool shown[VESK_HINT_COUNT];
  // Only enabled slots are shown. The first starts 16 pixels below the given y (134 + 16 = 150),
  // and each button is 26 high on a 33-pixel step.
  m.place(900, 134, r, shown);
  EXPECT_EQ(std::vector<bool>(shown, shown + 12),
            (std::vector<bool>{false, false, false, true, false, true, false, false, false, false, false, false}));
  EXPECT_EQ(r[3], vesk_rect(900, 150, 97, 26));
  // Disabled b5 takes up 16 pixels instead of 33: 150 + 33 + 16 = 199.
  EXPECT_EQ(r[5], vesk_rect(900, 150 + 33 + 16, 97, 26)); // the disabled b5 leaves a 16-pixel gap
  ASSERT_TRUE(m.setup_button("b5", 5, "Buy\nbuy"));
  m.place(900, 134, r, shown);
  // With b5 enabled the buttons are back on the 33-pixel step: 183 and 216.
  EXPECT_EQ(r[4], vesk_rect(900, 183, 97, 26));
  EXPECT_EQ(r[5], vesk_rect(900, 216, 97, 26));

  m.clear_all();
  for (const vesk_hint_slot &s : m.slots)
    EXPECT_EQ(s.state, 2);
  // After a clear, only slots 0 and 11 come back, as enabled and highlighted Connect and Quit.
  m.connection_ended();
  EXPECT_STREQ(m.slots[0].label, "Connect");
  EXPECT_STREQ(m.slots[0].command, "connect");
  EXPECT_STREQ(m.slots[11].label, "Quit");
  EXPECT_STREQ(m.slots[11].command, "quit");
  EXPECT_EQ(m.slots[11].state + m.slots[0].state, 0);
  EXPECT_EQ(m.slots[11].highlight * m.slots[0].highlight, 1);
  EXPECT_EQ(m.slots[5].state, 2);
}

TEST(DirectionBar, MaskLightsItsButtonsAndOutAlways) {
  vesk_direction_model m;
  // Every direction button starts disabled (state 2).
  for (int s : m.state)
    EXPECT_EQ(s, 2);
  m.set_enabled(true);
  // Mask 256 lights "Up", and "Out" is lit whatever the mask.
  m.set_mask(256);
  std::vector<std::string> lit;
  for (int i = 0; i < VESK_DIRECTION_COUNT; i++) {
    EXPECT_EQ(m.state[i], 0);
    if (m.highlight[i])
      lit.push_back(vesk_direction_table[i].label);
  }
  EXPECT_EQ(lit, (std::vector<std::string>{"Up", "Out"}));
  m.set_mask(1 | 4 | 16 | 64);
  // Mask bits 1, 4, 16 and 64 light buttons 3, 5, 7 and 9, but not 0 or 1.
  EXPECT_EQ(m.highlight[3] + m.highlight[5] + m.highlight[7] + m.highlight[9], 4);
  EXPECT_EQ(m.highlight[0] + m.highlight[1], 0);
}

// Records each panel id passed to flash_panel, so a row can check that exactly one panel flashed,
// or none.
struct recording_flash : vesk_panel_flash_host {
  std::vector<int> flashed;
  void flash_panel(int panel) override { flashed.push_back(panel); }
};

class ConfigCommands : public with_fresh_config {};

TEST_F(ConfigCommands, EveryRowAndItsMessages) {
  const struct {
    const char *payload;
    // Each row sets field to start before the command runs and expects want after it.
    int vesk_config::*field; // null: no setting changes
    int start, want;
    int flashed; // -1: none
    const char *message; // null: nothing logged
  } cases[] = {
      {"automap flash", &vesk_config::automap_display, 0, 1, vesk_panel_automap, nullptr},
      {"AUTOMAP disable", &vesk_config::automap_display, 1, 0, -1, nullptr},
      {"automap sparkle", &vesk_config::automap_display, 1, 1, -1,
       "Error in vesk_mw::parse_cmd_automap(), bad command 'sparkle'."},
      {"hint_buttons disable", &vesk_config::hint_button_enable, 1, 0, -1, nullptr},
      {"hint_buttons flash", &vesk_config::hint_button_enable, 0, 1, vesk_panel_hint_buttons, nullptr},
      {"fkey_buttons enable", &vesk_config::fkey_button_display, 0, 1, -1, nullptr},
      {"fkey_buttons flash", &vesk_config::fkey_button_display, 0, 0, -1,
       "Error in vesk_mw::parse_cmd_fkey_buttons(), bad command 'flash'."},
      {"status_bar enable", &vesk_config::hpbar_enable, 0, 1, -1, nullptr},
      {"status_bar flash", &vesk_config::hpbar_enable, 0, 1, vesk_panel_status_bar, nullptr},
      {"status_bar disable", &vesk_config::status_bar, 1, 1, -1, nullptr}, // the status bar itself stays
      {"popup_buttons disable", &vesk_config::popup_display, 1, 0, -1, nullptr},
      {"popup_buttons flash", &vesk_config::popup_display, 0, 1, vesk_panel_popup_buttons, nullptr},
      {"popup_buttons x", &vesk_config::popup_display, 1, 1, -1,
       "Error in vesk_mw::parse_cmd_popup_display(), bad command 'x'."},
      {"main_window flash", nullptr, 0, 0, vesk_panel_main_window, nullptr},
      {"main_window enable", nullptr, 0, 0, -1, "Error in vesk_mw::parse_cmd_main_display(), bad command 'enable'."},
      {"input_window flash", nullptr, 0, 0, vesk_panel_input_window, nullptr},
      {"input_window disable", nullptr, 0, 0, -1,
       "Error in vesk_mw::parse_cmd_input_window(), bad command 'disable'."},
      {"direction_buttons enable", &vesk_config::direction_button_enable, 0, 1, -1, nullptr},
      {"direction_buttons flash", &vesk_config::direction_button_enable, 0, 0, -1,
       "Error in vesk_mw::parse_cmd_direction_buttons(), bad command 'flash'."},
      {"exp_bar disable", &vesk_config::exp_display, 1, 0, -1, nullptr},
      {"exp_bar flash", &vesk_config::exp_display, 1, 1, -1, "Error in vesk_mw::parse_cmd_exp_bar(), bad command 'flash'."},
      {"automap", &vesk_config::automap_display, 0, 0, -1, nullptr}, // no argument: nothing
      {"statusbar enable", nullptr, 0, 0, -1,
       "Warning in vesk_mw::config_cmd_process() - got unknown command 'statusbar enable'."},
      {"", nullptr, 0, 0, -1, "Warning in vesk_mw::config_cmd_process() - got null string?"},
      {"status_bar %s%n%s", &vesk_config::hpbar_enable, 1, 1, -1,
       "Error in vesk_mw::parse_cmd_status_bar(), bad command '%s%n%s'."},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.payload);
    if (c.field)
      config.get()->*c.field = c.start;
    config.get()->status_bar = 1;
    recording_flash flash;
    scoped_debug_log log(2);
    vesk_config_cmd_process(c.payload, flash);
    if (c.field) {
      EXPECT_EQ(config.get()->*c.field, c.want);
    }
    // At most one flash per command, and only for the panel the row names.
    EXPECT_EQ(flash.flashed, c.flashed < 0 ? std::vector<int>{} : std::vector<int>{c.flashed});
    if (c.message)
      EXPECT_TRUE(log.contains(c.message)) << log.text();
    else
      EXPECT_EQ(log.text(), "");
  }
}

TEST_F(ConfigCommands, AChangeReachesTheWindowOnlyWhenTheValueChanges) {
  struct counting_host : vesk_config_host {
    int relayouts = 0, marks = 0;
    void relayout() override { relayouts++; }
    void mark_settings_changed() override { marks++; }
  } host;
  // The host counts layout and settings notifications for this test only.
  vesk_config::set_host(&host);
  recording_flash flash;
  config.get()->fkey_button_display = 0;
  vesk_config_cmd_process("fkey_buttons enable", flash);
  // Repeating the same command leaves the value as it was, so it reaches the host no more times.
  vesk_config_cmd_process("fkey_buttons enable", flash);
  // The host is a local, so it is unregistered before the test ends.
  vesk_config::set_host(nullptr);
  EXPECT_EQ(host.relayouts, 1);
  EXPECT_EQ(host.marks, 1);
}

} // namespace
