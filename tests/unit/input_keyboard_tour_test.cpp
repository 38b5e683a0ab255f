// Tests of the keyboard tour: which keys move between the panels, move inside one, press or go
// back to the input line, and where each move leads when stops are hidden or empty.
#include "input/keyboard_tour.h"

#include <gtest/gtest.h>

namespace {

enum { C = 1, S = 2, A = 4 };

vesk_key_press key(int code, int mods = 0) {
  vesk_key_press k;
  k.key = code;
  k.ctrl = mods & C;
  k.shift = mods & S;
  k.alt = mods & A;
  return k;
}

struct key_case {
  int code, mods;
  bool in_panel;
  vesk_tour_action action;
};

const key_case key_cases[] = {
    // In the input line only Control+Tab and Control+Shift+Tab are the tour's.
    {vesk_key_tab, C, false, vesk_tour_next_stop},
    {vesk_key_tab, C | S, false, vesk_tour_previous_stop},
    {vesk_key_tab, 0, false, vesk_tour_pass},
    {vesk_key_tab, C | A, false, vesk_tour_pass},
    {' ', 0, false, vesk_tour_pass},
    {vesk_key_right, 0, false, vesk_tour_pass},
    {vesk_key_escape, 0, false, vesk_tour_pass},
    {'A', 0, false, vesk_tour_pass},
    // Inside a panel.
    {vesk_key_tab, C, true, vesk_tour_next_stop},
    {vesk_key_tab, C | S, true, vesk_tour_previous_stop},
    {vesk_key_right, 0, true, vesk_tour_next_item},
    {vesk_key_down, 0, true, vesk_tour_next_item},
    {vesk_key_kp_right, 0, true, vesk_tour_next_item},
    {vesk_key_tab, 0, true, vesk_tour_next_item},
    {vesk_key_left, 0, true, vesk_tour_previous_item},
    {vesk_key_up, 0, true, vesk_tour_previous_item},
    {vesk_key_kp_up, 0, true, vesk_tour_previous_item},
    {vesk_key_tab, S, true, vesk_tour_previous_item},
    {vesk_key_home, 0, true, vesk_tour_first_item},
    {vesk_key_end, 0, true, vesk_tour_last_item},
    {' ', 0, true, vesk_tour_press},
    {vesk_key_return, 0, true, vesk_tour_press},
    {vesk_key_kp_enter, 0, true, vesk_tour_press},
    {vesk_key_escape, 0, true, vesk_tour_home},
    // Typing goes back to the input line with the key, Shift or not, and so do the keys of
    // the input line (F1, Backspace, Control with a letter, Control with an arrow).
    {'A', 0, true, vesk_tour_home_with_key},
    {'A', S, true, vesk_tour_home_with_key},
    {'1', 0, true, vesk_tour_home_with_key},
    {vesk_key_f1, 0, true, vesk_tour_home_with_key},
    {vesk_key_backspace, 0, true, vesk_tour_home_with_key},
    {'K', C, true, vesk_tour_home_with_key},
    {vesk_key_up, C, true, vesk_tour_home_with_key},
    {' ', C, true, vesk_tour_home_with_key},
    // The menus' Alt keys stay the menus'; a modifier on its own waits for its key.
    {'F', A, true, vesk_tour_pass},
    {vesk_key_modifier, 0, true, vesk_tour_ignore},
    {vesk_key_control, 0, true, vesk_tour_ignore},
};

TEST(KeyboardTour, KeysDecide) {
  for (const key_case &c : key_cases)
    EXPECT_EQ(vesk_tour_key(key(c.code, c.mods), c.in_panel), c.action)
        << "key " << c.code << " mods " << c.mods << " in panel " << c.in_panel;
}

struct move_case {
  const char *what;
  int stop, item;
  vesk_tour_action action;
  int want_stop, want_item;
};

// Stops: the input line, the scrollback, a bar of three buttons, a hidden panel, a bar of two.
const int counts[] = {1, 1, 3, 0, 2};
const int stop_count = 5;

const move_case move_cases[] = {
    {"the input line to the scrollback", 0, 0, vesk_tour_next_stop, 1, 0},
    {"the scrollback to the first button", 1, 0, vesk_tour_next_stop, 2, 0},
    {"a button to the next shown panel, past the hidden one", 2, 2, vesk_tour_next_stop, 4, 0},
    {"the last panel round to the input line", 4, 1, vesk_tour_next_stop, 0, 0},
    {"back from the input line to the last panel", 0, 0, vesk_tour_previous_stop, 4, 0},
    {"back past the hidden panel", 4, 0, vesk_tour_previous_stop, 2, 0},
    {"back from the scrollback to the input line", 1, 0, vesk_tour_previous_stop, 0, 0},
    {"the next button", 2, 0, vesk_tour_next_item, 2, 1},
    {"round from the last button to the first", 2, 2, vesk_tour_next_item, 2, 0},
    {"round from the first button to the last", 2, 0, vesk_tour_previous_item, 2, 2},
    {"the previous button", 4, 1, vesk_tour_previous_item, 4, 0},
    {"the first button", 2, 2, vesk_tour_first_item, 2, 0},
    {"the last button", 2, 0, vesk_tour_last_item, 2, 2},
    {"one window stays where it is", 1, 0, vesk_tour_next_item, 1, 0},
    {"Escape goes home", 2, 1, vesk_tour_home, 0, 0},
    {"a typed key goes home", 4, 1, vesk_tour_home_with_key, 0, 0},
    {"a press stays", 2, 1, vesk_tour_press, 2, 1},
    {"a panel that went away counts as the input line", 3, 0, vesk_tour_next_stop, 1, 0},
    {"a stop past the end counts as the input line", 9, 0, vesk_tour_previous_stop, 4, 0},
    {"a button that went away counts as the first", 4, 5, vesk_tour_next_item, 4, 1},
};

TEST(KeyboardTour, MovesLead) {
  for (const move_case &c : move_cases) {
    vesk_tour_place at;
    at.stop = c.stop;
    at.item = c.item;
    vesk_tour_place to = vesk_tour_move(counts, stop_count, at, c.action);
    EXPECT_EQ(to.stop, c.want_stop) << c.what;
    EXPECT_EQ(to.item, c.want_item) << c.what;
  }
}

TEST(KeyboardTour, OnlyTheInputLineShown) {
  // Every panel hidden: the moves between stops stay in the input line.
  const int none[] = {1, 0, 0};
  for (vesk_tour_action a : {vesk_tour_next_stop, vesk_tour_previous_stop}) {
    vesk_tour_place to = vesk_tour_move(none, 3, vesk_tour_place(), a);
    EXPECT_EQ(to.stop, 0);
    EXPECT_EQ(to.item, 0);
  }
}

} // namespace
