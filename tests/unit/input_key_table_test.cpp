// Tests of the input line's key decisions (keypad walking, push-through keys, the Ctrl table,
// function keys, the order in which they are tried), auto-repeat, the wheel accumulator and the
// size steps.
#include "input/key_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Modifier bits, combined with | in the case tables; key() turns each bit into one flag of the
// press, so C | S is a Ctrl+Shift press.
enum { C = 1, S = 2, A = 4, M = 8 };      // modifiers
// Context bits, combined the same way; context() maps WALK, PUSH, PLAY and ALL onto the four
// fields of vesk_key_context, and a row with 0 has none of them set.
enum { WALK = 1, PUSH = 2, PLAY = 4, ALL = 8 }; // context

// Builds a press that sets only the key code and the four modifier flags; the layout test sets
// base_char and shifted_char on top of what this returns.
vesk_key_press key(int code, int mods = 0) {
  vesk_key_press k;
  k.key = code;
  k.ctrl = mods & C;
  k.shift = mods & S;
  k.alt = mods & A;
  k.meta = mods & M;
  return k;
}

// Each context flag is set only when its bit is in flags, so one int per row describes the whole
// input-line situation the key is judged in.
vesk_key_context context(int flags) {
  vesk_key_context c;
  c.keypad_walking = flags & WALK;
  c.push_through = flags & PUSH;
  c.playing = flags & PLAY;
  c.whole_text_selected = flags & ALL;
  return c;
}

// One expected decision: code and mods make the press, flags make the context, and kind, text and
// value are what press() must return. value is always compared, so rows that expect no number
// expect 0.
struct key_case {
  int code, mods, flags;
  int kind;
  const char *text; // expected text, or null when none is expected
  int value;
};

// A fresh key state for every row: no key held before.
const key_case cases[] = {
    // Keypad walking: both keypad layers, neither Ctrl nor Shift, Alt does not matter.
    {vesk_key_kp_8, 0, WALK, vesk_act_walk, "north", 1},
    {vesk_key_kp_up, 0, WALK, vesk_act_walk, "north", 1},
    {vesk_key_kp_7, 0, WALK, vesk_act_walk, "northwest", 1},
    {vesk_key_kp_home, 0, WALK, vesk_act_walk, "northwest", 1},
    {vesk_key_kp_page_up, 0, WALK, vesk_act_walk, "northeast", 1},
    {vesk_key_kp_4, 0, WALK, vesk_act_walk, "west", 1},
    {vesk_key_kp_begin, 0, WALK, vesk_act_walk, "scan -qv", 1},
    {vesk_key_kp_5, 0, WALK, vesk_act_walk, "scan -qv", 1},
    {vesk_key_clear, 0, WALK, vesk_act_walk, "scan -qv", 1},
    {vesk_key_kp_right, 0, WALK, vesk_act_walk, "east", 1},
    {vesk_key_kp_end, 0, WALK, vesk_act_walk, "southwest", 1},
    {vesk_key_kp_2, 0, WALK, vesk_act_walk, "south", 1},
    {vesk_key_kp_page_down, 0, WALK, vesk_act_walk, "southeast", 1},
    {vesk_key_kp_add, 0, WALK, vesk_act_walk, "up", 1},
    {vesk_key_kp_subtract, 0, WALK, vesk_act_walk, "down", 1},
    {vesk_key_kp_8, A, WALK, vesk_act_walk, "north", 1},
    {vesk_key_kp_8, 0, 0, vesk_act_type, nullptr, 0},
    {vesk_key_kp_8, S, WALK, vesk_act_type, nullptr, 0},
    {vesk_key_kp_0, 0, WALK, vesk_act_type, nullptr, 0},
    {vesk_key_up, 0, WALK, vesk_act_history_up, nullptr, 0},
    // Ctrl leaves the keypad to the Ctrl table: Ctrl + keypad + is the font size.
    {vesk_key_kp_add, C, WALK, vesk_act_font_size, nullptr, 1},

    // Whole text selected (after a push-through Enter).
    {vesk_key_home, 0, ALL | PUSH, vesk_act_cursor_to_start, nullptr, 0},
    {vesk_key_left, 0, ALL | PUSH, vesk_act_cursor_to_start, nullptr, 0},
    {vesk_key_kp_home, 0, ALL | PUSH, vesk_act_cursor_to_start, nullptr, 0},
    {vesk_key_home, 0, ALL, vesk_act_type, nullptr, 0},
    {vesk_key_home, 0, PUSH, vesk_act_type, nullptr, 0},
    {vesk_key_up, 0, ALL, vesk_act_repeat_previous, nullptr, 0},
    {vesk_key_up, S, ALL, vesk_act_history_up, nullptr, 0},
    {vesk_key_up, C, ALL, vesk_act_page_up, nullptr, 0},
    {vesk_key_kp_home, 0, ALL | PUSH | WALK, vesk_act_walk, "northwest", 1},

    // The Ctrl table, without and with Shift.
    {'=', C, 0, vesk_act_font_size, nullptr, 1},
    {'+', C, 0, vesk_act_font_size, nullptr, 1},
    {'=', C | S, 0, vesk_act_font_size, nullptr, 1},
    {'-', C, 0, vesk_act_font_size, nullptr, -1},
    {'_', C, 0, vesk_act_font_size, nullptr, -1},
    {vesk_key_kp_subtract, C, 0, vesk_act_font_size, nullptr, -1},
    {'-', C | S, 0, vesk_act_font_size, nullptr, -1},
    {vesk_key_up, C | S, 0, vesk_act_channel_height, nullptr, 5},
    {vesk_key_down, C | S, 0, vesk_act_channel_height, nullptr, -5},
    {'1', C, PLAY, vesk_act_toggle_popup, nullptr, 1},
    {'9', C, PLAY, vesk_act_toggle_popup, nullptr, 9},
    {'0', C, PLAY, vesk_act_toggle_popup, nullptr, 10},
    {'1', C, 0, vesk_act_ignore, nullptr, 0},
    {'1', C | S, 0, vesk_act_toggle_setting, "automap_display", 0},
    {'2', C | S, 0, vesk_act_toggle_setting, "group_status_display", 0},
    {'3', C | S, 0, vesk_act_toggle_setting, "hpbar_enable", 0},
    {'4', C | S, 0, vesk_act_toggle_setting, "enemy_hpbar_enable", 0},
    {'5', C | S, 0, vesk_act_toggle_setting, "exp_display", 0},
    {'6', C | S, PLAY, vesk_act_ignore, nullptr, 0},
    {'7', C | S, 0, vesk_act_toggle_setting, "fkey_button_display", 0},
    {'8', C | S, 0, vesk_act_toggle_setting, "popup_display", 0},
    {'9', C | S, 0, vesk_act_toggle_setting, "mw_scrollbar_enable", 0},
    {'0', C | S, PLAY, vesk_act_ignore, nullptr, 0},
    {'M', C, 0, vesk_act_toggle_setting, "automap_display", 0},
    {'M', C | S, 0, vesk_act_toggle_setting, "automap_display", 0},
    {'P', C, 0, vesk_act_toggle_setting, "hpbar_enable", 0},
    {'C', C, 0, vesk_act_copy_or_break, nullptr, 0},
    {'D', C | S, 0, vesk_act_send_control, nullptr, 3},
    {'\\', C, 0, vesk_act_send_control, nullptr, 26},
    {'K', C, 0, vesk_act_clear_line, nullptr, 0},
    {'Q', C, 0, vesk_act_follow, nullptr, 0},
    {'S', C, 0, vesk_act_freeze, nullptr, 0},
    {'Z', C, 0, vesk_act_freeze, nullptr, 0},
    {'V', C, 0, vesk_act_paste, nullptr, 0},
    {'F', C, PLAY, vesk_act_find, nullptr, 0},
    {'F', 0, 0, vesk_act_type, nullptr, 0},
    {'[', C, 0, vesk_act_automap_size, nullptr, -1},
    {']', C, 0, vesk_act_automap_size, nullptr, 1},
    {'[', C | S, 0, vesk_act_input_height, nullptr, -12},
    {']', C | S, 0, vesk_act_input_height, nullptr, 12},
    {'A', C, 0, vesk_act_type, nullptr, 0}, // not in the table: the toolkit's select-all
    {'P', 0, 0, vesk_act_type, nullptr, 0},

    // Keys without Ctrl, and Ctrl keys that are not in the table.
    {vesk_key_return, 0, PLAY, vesk_act_enter, nullptr, 0},
    {vesk_key_kp_enter, 0, 0, vesk_act_enter, nullptr, 0},
    {vesk_key_return, S, 0, vesk_act_enter, nullptr, 0},
    {vesk_key_return, C, 0, vesk_act_type, nullptr, 0}, // a line break in the entry
    {vesk_key_escape, 0, 0, vesk_act_escape, nullptr, 0},
    {vesk_key_escape, C, 0, vesk_act_escape, nullptr, 0},
    {vesk_key_down, 0, 0, vesk_act_history_down, nullptr, 0},
    {vesk_key_down, C, 0, vesk_act_page_down, nullptr, 1},
    {vesk_key_page_up, 0, 0, vesk_act_page_up, nullptr, 0},
    {vesk_key_page_down, 0, 0, vesk_act_page_down, nullptr, 0},
    {vesk_key_page_down, C, 0, vesk_act_page_down, nullptr, 0},

    // Function keys only while playing; Ctrl or Meta before Shift; Alt leaves them alone.
    {vesk_key_f1, 0, PLAY, vesk_act_function_key, "f01", 0},
    {vesk_key_f12, 0, PLAY, vesk_act_function_key, "f12", 0},
    {vesk_key_f1 + 4, S, PLAY, vesk_act_function_key, "sf05", 0},
    {vesk_key_f1 + 4, C, PLAY, vesk_act_function_key, "cf05", 0},
    {vesk_key_f1 + 4, M, PLAY, vesk_act_function_key, "cf05", 0},
    {vesk_key_f1 + 9, C | S, PLAY, vesk_act_function_key, "cf10", 0},
    {vesk_key_f1 + 4, A, PLAY, vesk_act_type, nullptr, 0},
    {vesk_key_f1, 0, 0, vesk_act_type, nullptr, 0},

    // Everything else is typing; a modifier on its own scrolls nothing.
    {'A', 0, 0, vesk_act_type, nullptr, 0},
    {vesk_key_backspace, 0, 0, vesk_act_type, nullptr, 0},
    {vesk_key_modifier, 0, 0, vesk_act_modifier, nullptr, 0},
    {vesk_key_modifier, C, 0, vesk_act_modifier, nullptr, 0},
    {vesk_key_other, 0, 0, vesk_act_type, nullptr, 0},
    // Control pressed alone stops the speech, whatever else is set.
    {vesk_key_control, 0, 0, vesk_act_stop_speech, nullptr, 0},
    {vesk_key_control, C, WALK | PUSH | PLAY | ALL, vesk_act_stop_speech, nullptr, 0},
};

// Each row gets its own default vesk_key_state, so no key held or Ctrl seen in an earlier row can
// turn a press into an ignored repeat. The trace prints the numeric code and masks so a failing
// row can be found in the table.
TEST(KeyTable, EachKeyMeansWhatItShould) {
  for (const key_case &c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << c.code << " mods " << c.mods << " context " << c.flags);
    vesk_key_state state;
    vesk_line_action a = state.press(key(c.code, c.mods), context(c.flags));
    EXPECT_EQ(a.kind, c.kind);
    EXPECT_EQ(a.value, c.value);
    // ASSERT_NE returns from the whole test on a null text, so EXPECT_STREQ never reads a null
    // pointer, but the remaining rows are then not checked.
    if (c.text) {
      ASSERT_NE(a.text, nullptr);
      EXPECT_STREQ(a.text, c.text);
    } else {
      // A row without expected text requires a null pointer, so an action that carries an empty
      // string here fails.
      EXPECT_EQ(a.text, nullptr);
    }
  }
}

// A sequence of presses (+) and releases (-) and the kinds the presses give.
struct repeat_step {
  char what; // '+' press, '-' release
  // For a release step the code, mods and kind are not used: the loop only calls release(), so
  // those rows put 0 for kind.
  int code, mods;
  int kind;
};

// One script runs against a single vesk_key_state from its first step to its last, and flags gives
// the one context used for every press in it.
struct repeat_script {
  const char *name;
  int flags;
  std::vector<repeat_step> steps;
};

// Each script checks how a press depends on the one before it. In the first, the second and third
// presses of keypad 8 without a release are expected to be ignored, and only the press after the
// release walks again.
const repeat_script repeat_scripts[] = {
    {"holding keypad 8 walks once", WALK,
     {{'+', vesk_key_kp_8, 0, vesk_act_walk},
      {'+', vesk_key_kp_8, 0, vesk_act_ignore},
      {'+', vesk_key_kp_8, 0, vesk_act_ignore},
      {'-', vesk_key_kp_8, 0, 0},
      {'+', vesk_key_kp_8, 0, vesk_act_walk}}},
    {"a second walking key pressed before the first is released still walks", WALK,
     {{'+', vesk_key_kp_8, 0, vesk_act_walk},
      {'+', vesk_key_kp_6, 0, vesk_act_walk},
      {'+', vesk_key_kp_6, 0, vesk_act_ignore}}},
    {"held Ctrl combinations act once, Backspace repeats", 0,
     {{'+', vesk_key_modifier, C, vesk_act_modifier},
      {'+', 'K', C, vesk_act_clear_line},
      {'+', 'K', C, vesk_act_ignore},
      {'-', 'K', C, 0},
      {'+', 'K', C, vesk_act_clear_line},
      {'+', vesk_key_backspace, C, vesk_act_type},
      {'+', vesk_key_backspace, C, vesk_act_type},
      {'+', vesk_key_up, C, vesk_act_page_up},
      {'+', vesk_key_up, C, vesk_act_ignore}}},
    {"a repeat counts as Ctrl only when the previous press had Ctrl", 0,
     {{'+', 'K', 0, vesk_act_type}, {'+', 'K', C, vesk_act_clear_line}, {'+', 'K', C, vesk_act_ignore}}},
    {"Control stops the speech when no other key is held, once while held", 0,
     {{'+', vesk_key_control, 0, vesk_act_stop_speech},
      {'+', vesk_key_control, C, vesk_act_modifier},
      {'-', vesk_key_control, C, 0},
      {'+', vesk_key_control, 0, vesk_act_stop_speech}}},
    {"Control added to a held key is only a modifier", 0,
     {{'+', vesk_key_modifier, S, vesk_act_modifier},
      {'+', vesk_key_control, S, vesk_act_modifier},
      {'-', vesk_key_control, C | S, 0},
      {'+', 'A', 0, vesk_act_type},
      {'+', vesk_key_control, 0, vesk_act_modifier}}},
    {"plain keys repeat as typing", 0,
     {{'+', 'A', 0, vesk_act_type}, {'+', 'A', 0, vesk_act_type}, {'+', vesk_key_up, 0, vesk_act_history_up},
      {'+', vesk_key_up, 0, vesk_act_history_up}}},
};

// Checks that Ctrl with a digit, plus or minus is recognised from the characters the key types
// rather than from its code alone. For the French rows, Ctrl on '&' with '1' on Shift is expected
// to open popup 1, and a key with an unknown code and base 0 still counts as 9 through its shifted
// character.
TEST(KeyTable, CtrlDigitsPlusAndMinusGoByTheLayout) {
  // The toolkit's code of a key, what it types without and with Shift, and the Shift pressed.
  struct layout_case {
    // layout only names the row in the trace; base and shifted are copied into base_char and
    // shifted_char before the press.
    const char *layout;
    int code, base, shifted, mods;
    int kind;
    const char *text;
    int value;
  } cases[] = {
      {"us + (Shift with =)", '+', '=', '+', C | S, vesk_act_font_size, nullptr, 1},
      {"us =", '=', '=', '+', C, vesk_act_font_size, nullptr, 1},
      {"us _ (Shift with -)", '_', '-', '_', C | S, vesk_act_font_size, nullptr, -1},
      {"us ( is Shift with 9", '(', '9', '(', C | S, vesk_act_toggle_setting, "mw_scrollbar_enable", 0},
      {"us ! is Shift with 1", '!', '1', '!', C | S, vesk_act_toggle_setting, "automap_display", 0},
      {"us 9", '9', '9', '(', C, vesk_act_toggle_popup, nullptr, 9},
      {"de +", '+', '+', '*', C, vesk_act_font_size, nullptr, 1},
      {"de * (Shift with +)", '*', '+', '*', C | S, vesk_act_font_size, nullptr, 1},
      {"de ) is Shift with 9", ')', '9', ')', C | S, vesk_act_toggle_setting, "mw_scrollbar_enable", 0},
      {"fr & with 1 on Shift", '&', '&', '1', C, vesk_act_toggle_popup, nullptr, 1},
      {"fr 1 (Shift with &)", '1', '&', '1', C | S, vesk_act_toggle_setting, "automap_display", 0},
      {"fr - with 6 on Shift", '-', '-', '6', C, vesk_act_font_size, nullptr, -1},
      {"fr 6 (Shift with -)", '6', '-', '6', C | S, vesk_act_ignore, nullptr, 0},
      {"fr + (Shift with =)", '+', '=', '+', C | S, vesk_act_font_size, nullptr, 1},
      {"fr 9 (Shift with ç)", vesk_key_other, 0, '9', C | S, vesk_act_toggle_setting, "mw_scrollbar_enable", 0},
      {"letters stay letters", 'M', 'm', 'M', C, vesk_act_toggle_setting, "automap_display", 0},
  };
  // Every row uses the PLAY context, because the main table expects Ctrl+1 outside play to be
  // ignored and these rows expect popup toggles.
  for (const layout_case &c : cases) {
    SCOPED_TRACE(c.layout);
    vesk_key_press k = key(c.code, c.mods);
    k.base_char = c.base;
    k.shifted_char = c.shifted;
    vesk_key_state state;
    vesk_line_action a = state.press(k, context(PLAY));
    EXPECT_EQ(a.kind, c.kind);
    EXPECT_EQ(a.value, c.value);
    // A null text is read as an empty string on both sides, so this comparison does not tell a
    // null text from an empty one, unlike the first test.
    EXPECT_STREQ(a.text ? a.text : "", c.text ? c.text : "");
  }
}

// Replays each script on one state. After a release key_held must be false, and after each press
// key_held, last_key and last_ctrl must describe that press, since they are what the next press is
// compared against to detect a repeat.
TEST(KeyTable, AutoRepeat) {
  for (const repeat_script &s : repeat_scripts) {
    SCOPED_TRACE(s.name);
    vesk_key_state state;
    int n = 0;
    for (const repeat_step &step : s.steps) {
      SCOPED_TRACE(testing::Message() << "step " << n++);
      if (step.what == '-') {
        state.release();
        EXPECT_FALSE(state.key_held);
        continue;
      }
      EXPECT_EQ(state.press(key(step.code, step.mods), context(s.flags)).kind, step.kind);
      EXPECT_TRUE(state.key_held);
      EXPECT_EQ(state.last_key, step.code);
      // last_ctrl follows only the Ctrl bit of the press, so pressing vesk_key_control with only
      // Shift set is expected to leave it false.
      EXPECT_EQ(state.last_ctrl, (step.mods & C) != 0);
    }
  }
}

// Only keypad keys have walking commands: the digit '8' on the main keyboard and the arrow Up give
// null, while keypad 9 gives "northeast".
TEST(KeyTable, WalkingCommandsAreNullForOtherKeys) {
  EXPECT_EQ(vesk_walking_command('8'), nullptr);
  EXPECT_EQ(vesk_walking_command(vesk_key_up), nullptr);
  EXPECT_STREQ(vesk_walking_command(vesk_key_kp_9), "northeast");
}

// Each script feeds its rotations in order into one accumulator that starts at 0, and steps holds
// the result expected from each call with the given delta.
TEST(KeyTable, WheelSteps) {
  struct wheel_script {
    const char *name;
    int delta;
    std::vector<int> rotations, steps;
  };
  // In these scripts each call gives at most one step either way: a rotation of 240 with delta 120
  // gives 1, and 5 with a delta of 1 gives 1. In the half-step script the total runs 60, 120, 180,
  // 240, 180, 120, and the expected steps are 0, 1, 0, 1, -1, 0.
  const wheel_script scripts[] = {
      {"whole steps", 120, {120, 120, -120, -120, -120, 240}, {1, 1, -1, -1, -1, 1}},
      {"no rotation does nothing", 120, {0, 120, 0}, {0, 1, 0}},
      // Each multiple of the delta that the total crosses is one step, whichever the direction.
      {"half steps scroll once per whole step", 120, {60, 60, 60, 60, -60, -60}, {0, 1, 0, 1, -1, 0}},
      {"half steps across zero", 120, {-60, 60, 60, -60, -60}, {-1, 1, 0, 0, -1}},
      {"a delta of 0 counts as 1", 0, {1, -1, 5}, {1, -1, 1}},
      {"a negative delta counts as 1", -120, {3, -3}, {1, -1}},
  };
  for (const wheel_script &s : scripts) {
    SCOPED_TRACE(s.name);
    int total = 0;
    for (size_t i = 0; i < s.rotations.size(); i++) {
      SCOPED_TRACE(testing::Message() << "rotation " << i);
      EXPECT_EQ(vesk_wheel_step(&total, s.rotations[i], s.delta), s.steps[i]);
    }
  }
  // A long spin in one direction cannot overflow the accumulator.
  int total = 0, ups = 0;
  for (int i = 0; i < 100; i++)
    ups += vesk_wheel_step(&total, 2000000000, 120);
  EXPECT_EQ(ups, 100);
  // A null accumulator is expected to give no step rather than a crash.
  EXPECT_EQ(vesk_wheel_step(nullptr, 120, 120), 0);
}

// Each step function takes the current value and a signed change and returns the new value kept
// within its bounds.
TEST(KeyTable, SizeStepsStayInBounds) {
  struct step_case {
    int (*step)(int, int);
    int from, delta, to;
  };
  // The rows show font size stopping at 3, channel height at 10 and 80, and input height at 24. A
  // font size already below the minimum, such as 2, stays where it is and is not raised to 3.
  const step_case cases[] = {
      {vesk_step_font_size, 8, 1, 9},          {vesk_step_font_size, 8, -1, 7},
      {vesk_step_font_size, 4, -1, 3},         {vesk_step_font_size, 3, -1, 3},
      {vesk_step_font_size, 2, -1, 2},         {vesk_step_channel_height, 25, 5, 30},
      {vesk_step_channel_height, 78, 5, 80},   {vesk_step_channel_height, 80, 5, 80},
      {vesk_step_channel_height, 12, -5, 10},  {vesk_step_channel_height, 10, -5, 10},
      {vesk_step_input_height, 48, 12, 60},    {vesk_step_input_height, 48, -12, 36},
      {vesk_step_input_height, 30, -12, 24},   {vesk_step_input_height, 24, -12, 24},
  };
  for (const step_case &c : cases)
    EXPECT_EQ(c.step(c.from, c.delta), c.to) << "from " << c.from << " by " << c.delta;
}

// A toggle flips only bit 0 of the current value: automap_display 3 becomes 2.
// group_status_display 2 has bit 0 clear but is expected to count as on and turn off to 0, not to
// 3.
TEST(KeyTable, Toggles) {
  EXPECT_EQ(vesk_toggled_setting("hpbar_enable", 0), 1);
  EXPECT_EQ(vesk_toggled_setting("hpbar_enable", 1), 0);
  EXPECT_EQ(vesk_toggled_setting("automap_display", 3), 2) << "only bit 0 shows the automap";
  EXPECT_EQ(vesk_toggled_setting("group_status_display", 0), 1);
  EXPECT_EQ(vesk_toggled_setting("group_status_display", 1), 0);
  EXPECT_EQ(vesk_toggled_setting("group_status_display", 2), 0) << "horizontal counts as on";
}

} // namespace
