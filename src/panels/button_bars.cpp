// Function-key, hint and direction bars as data, and the panel config commands of the server.
#include "panels/button_bars.h"

#include "config/settings.h"
#include "panels/panel_text.h"
#include "support/log.h"
#include "support/words.h"

#include <cstdio>
#include <cstring>

// ---- function-key bar ----

vesk_fkey_model::vesk_fkey_model() {
  // Each label is emptied so that a slot reads as blank until a tag sets it; `defined` already
  // starts at 0 from its member initializer.
  for (vesk_fkey_slot &s : slots)
    s.label[0] = 0;
}

int vesk_fkey_model::setup_button(int n, const char *payload) {
  // Numbers 9 to 12 are refused before the range check so that they are dropped without the
  // bogus-number warning, even though they lie outside 1..VESK_FKEY_COUNT anyway.
  if (n >= 9 && n <= 12)
    return -1; // the keyboard's own F9 to F12 have no buttons
  if (n < 1 || n > VESK_FKEY_COUNT) {
    if (vesk_debug_level > 1)
      format_message("Warning in vesk_fkey_manager::setup_button(), requested button number %d is bogus.  Ignoring.\n", n);
    return -1;
  }
  // Button numbers are 1-based and slots 0-based, so n = 3 changes slots[2], and 2 is what the
  // caller gets back.
  vesk_fkey_slot &slot = slots[n - 1];
  // A null payload is handled as an empty one, and leading newlines are skipped so that the label
  // starts at the first line with text.
  const char *p = payload ? payload : "";
  while (*p == '\n')
    p++;
  // A payload of only newlines blanks the slot and marks it undefined, and the index is still
  // returned because the button did change.
  if (!*p) {
    slot.label[0] = 0;
    slot.defined = 0;
    return n - 1;
  }
  // The label is the first remaining line, cut to fit the 401-byte field; -1 is passed when no
  // newline follows.
  const char *end = std::strchr(p, '\n');
  vesk_copy_cut(slot.label, (int)sizeof slot.label, p, end ? (int)(end - p) : -1);
  slot.defined = 1;
  return n - 1;
}

// Any nonzero flag counts as 1, so every slot ends up with `defined` 0 or 1.
void vesk_fkey_model::enable_all(int flag) {
  for (vesk_fkey_slot &s : slots)
    s.defined = flag ? 1 : 0;
}

// The modulo keeps the number to two digits so the text fits the 8-byte buffer: index 0 gives
// "f01", index 7 "f08", and index 99 would give "f00".
void vesk_fkey_command(int index, char out[8]) { std::snprintf(out, 8, "f%02d", (index + 1) % 100); }

void vesk_fkey_caption(int index, char out[8]) { std::snprintf(out, 8, "F%d", (index + 1) % 100); }

vesk_rect vesk_fkey_button_rect(int x, int y, int height, int index) {
  // The side is the bar height less 5, but at least 1 for bars lower than 6. For height 30 the
  // side is 25, and button 2 lands at (x + 59, y + 3), because each step is the side plus a
  // 3-pixel gap.
  const int a = height < 6 ? 1 : height - 5;
  return vesk_rect(x + 3 + index * (a + 3), y + 3, a, a);
}

// ---- hint bar ----

namespace {

void set_hint(vesk_hint_slot &s, const char *label, const char *command) {
  vesk_copy_cut(s.label, (int)sizeof s.label, label);
  vesk_copy_cut(s.command, (int)sizeof s.command, command);
  // A slot is enabled (state 0) only when it has a non-empty command. A null or empty command
  // disables it (state 2), and the highlight always follows that choice.
  s.state = command && *command ? 0 : 2;
  s.highlight = s.state == 0;
}

} // namespace

vesk_hint_model::vesk_hint_model() { clear_all(); }

bool vesk_hint_model::setup_button(const char *tag_name, int n, const char *payload) {
  // Names of the form "b", digits, then "t" (such as "b12t") are not button tags and are left
  // untouched with false. "b5" and "bclear" go on.
  if (tag_name && tag_name[0] == 'b') {
    const char *p = tag_name + 1;
    while (*p >= '0' && *p <= '9')
      p++;
    if (*p == 't')
      return false;
  }
  if (n < 1 || n > VESK_HINT_COUNT) {
    if (vesk_debug_level > 1)
      format_message("Warning in vesk_hint_buttons::setup_button(), requested button number %d is bogus.  Ignoring.\n", n);
    return false;
  }
  // With no newline, or nothing after the first one, there is no command, so the slot is blanked
  // and disabled, and that still counts as a change.
  const char *text = payload ? payload : "";
  const char *newline = std::strchr(text, '\n');
  vesk_hint_slot &s = slots[n - 1];
  if (!newline || !newline[1]) {
    set_hint(s, "", "");
    return true;
  }
  // The label is the first line only; the command is the rest, cut at 400 bytes.
  if (!vesk_server_command_allowed(newline + 1)) {
    if (vesk_debug_level > 1)
      format_message("Warning in vesk_hint_buttons::setup_button(), client command '%.400s' refused.\n", newline + 1);
    set_hint(s, "", "");
    return true;
  }
  // 401 bytes hold a first line of up to 400 bytes plus its terminator; longer first lines are
  // cut.
  char label[401];
  vesk_copy_cut(label, (int)sizeof label, text, (int)(newline - text));
  // Everything after the first newline is the command, later newlines included, and set_hint cuts
  // it to the 401-byte command field.
  set_hint(s, label, newline + 1);
  return true;
}

void vesk_hint_model::clear_all() {
  for (vesk_hint_slot &s : slots)
    set_hint(s, "", "");
}

void vesk_hint_model::connection_ended() {
  // Clearing comes first so that only buttons 1 and 12 are enabled afterwards.
  clear_all();
  set_hint(slots[0], "Connect", "connect");
  set_hint(slots[VESK_HINT_COUNT - 1], "Quit", "quit");
}

void vesk_hint_model::place(int x, int y, vesk_rect rects[VESK_HINT_COUNT], bool shown[VESK_HINT_COUNT]) const {
  // Example: from y = 0 with slot 0 enabled, slot 1 disabled and slot 2 enabled, slot 0 goes at
  // top 16 (cursor 49), slot 1 is skipped, and slot 2 goes at 49 + 16 = 65. Rectangles of hidden
  // slots are not written.
  int cursor = y;
  bool after_gap = true;
  for (int i = 0; i < VESK_HINT_COUNT; i++) {
    shown[i] = slots[i].state != 2;
    if (!shown[i]) {
      after_gap = true;
      continue;
    }
    const int top = after_gap ? cursor + 16 : cursor;
    rects[i] = vesk_rect(x, top, 97, 26);
    cursor = top + 33;
    after_gap = false;
  }
}

// ---- direction bar ----

const vesk_direction_row vesk_direction_table[VESK_DIRECTION_COUNT] = {
    {"Down", "down", 512, vesk_rect(0, 0, 48, 31)},  {"Up", "up", 256, vesk_rect(49, 0, 48, 31)},
    {"NW", "nwest", 128, vesk_rect(0, 33, 31, 31)},  {"N", "north", 1, vesk_rect(33, 33, 31, 31)},
    {"NE", "neast", 2, vesk_rect(66, 33, 31, 31)},   {"W", "west", 64, vesk_rect(0, 66, 31, 31)},
    {"Out", "out", 0, vesk_rect(33, 66, 31, 31)},    {"E", "east", 4, vesk_rect(66, 66, 31, 31)},
    {"SW", "swest", 32, vesk_rect(0, 99, 31, 31)},   {"S", "south", 16, vesk_rect(33, 99, 31, 31)},
    {"SE", "seast", 8, vesk_rect(66, 99, 31, 31)},
};

vesk_direction_model::vesk_direction_model() {
  // At construction every direction is disabled, and with mask 0 only the row whose bit is 0
  // ("Out") is lit.
  set_enabled(false);
  set_mask(0);
}

void vesk_direction_model::set_enabled(bool on) {
  for (int &s : state)
    s = on ? 0 : 2;
}

void vesk_direction_model::set_mask(int mask) {
  for (int i = 0; i < VESK_DIRECTION_COUNT; i++) {
    const int bit = vesk_direction_table[i].bit;
    // A row is lit when its bit is in the mask or its bit is 0. Mask 5 (1 | 4) lights N, E and
    // Out.
    highlight[i] = bit == 0 || (mask & bit) != 0;
  }
}

// ---- panel config commands ----

namespace {

// These are single bits, so a row's `accepts` can combine them while an argument maps to exactly
// one of them, or to 0 when it is unknown.
enum { accepts_enable = 1, accepts_disable = 2, accepts_flash = 4 };

struct config_row {
  // `word` is matched against the payload's first word, and `method` appears only in the error
  // message. `get` and `set` are null for panels that have no setting and can only flash.
  const char *word;
  const char *method;
  int (*get)();
  void (*set)(int);
  int accepts;
};

// The rows follow the order of vesk_config_panel, because a row's index is what flash_panel
// receives. Reordering one without the other would flash the wrong panel.
const config_row config_rows[] = {
    {"automap", "parse_cmd_automap", vesk_config::get_automap_display, vesk_config::set_automap_display,
     accepts_enable | accepts_disable | accepts_flash},
    {"hint_buttons", "parse_cmd_hint_buttons", vesk_config::get_hint_button_enable,
     vesk_config::set_hint_button_enable, accepts_enable | accepts_disable | accepts_flash},
    {"fkey_buttons", "parse_cmd_fkey_buttons", vesk_config::get_fkey_button_display,
     vesk_config::set_fkey_button_display, accepts_enable | accepts_disable},
    {"status_bar", "parse_cmd_status_bar", vesk_config::get_hpbar_enable, vesk_config::set_hpbar_enable,
     accepts_enable | accepts_disable | accepts_flash},
    {"popup_buttons", "parse_cmd_popup_display", vesk_config::get_popup_display, vesk_config::set_popup_display,
     accepts_enable | accepts_disable | accepts_flash},
    {"main_window", "parse_cmd_main_display", nullptr, nullptr, accepts_flash},
    {"input_window", "parse_cmd_input_window", nullptr, nullptr, accepts_flash},
    {"direction_buttons", "parse_cmd_direction_buttons", vesk_config::get_direction_button_enable,
     vesk_config::set_direction_button_enable, accepts_enable | accepts_disable},
    {"exp_bar", "parse_cmd_exp_bar", vesk_config::get_exp_display, vesk_config::set_exp_display,
     accepts_enable | accepts_disable},
};

void set_if_changed(const config_row &row, int value) {
  // Panels without a getter are skipped, and the setter runs only when the stored value differs
  // from the new one.
  if (row.get && row.get() != value)
    row.set(value);
}

} // namespace

int vesk_config_cmd_process(const char *payload, vesk_panel_flash_host &host) {
  // A null or empty payload is rejected before any word matching.
  if (!payload || !*payload) {
    if (vesk_debug_level > 1)
      format_message("Warning in vesk_mw::config_cmd_process() - got null string?\n");
    return 0;
  }
  const int count = (int)(sizeof config_rows / sizeof config_rows[0]);
  for (int panel = 0; panel < count; panel++) {
    const config_row &row = config_rows[panel];
    if (!word_equal(payload, row.word))
      continue;
    // The argument is the word after the panel name. A panel word with nothing after it returns 0
    // without a log message.
    const char *argument = next_arg(payload);
    if (!argument || !*argument)
      return 0;
    int wanted = 0;
    if (word_equal(argument, "enable"))
      wanted = accepts_enable;
    else if (word_equal(argument, "disable"))
      wanted = accepts_disable;
    else if (word_equal(argument, "flash"))
      wanted = accepts_flash;
    // An unknown argument leaves `wanted` at 0 and so always fails this test. "fkey_buttons flash"
    // fails too, because that row does not accept flash.
    if (!(row.accepts & wanted)) {
      if (vesk_debug_level > 1)
        format_message("Error in vesk_mw::%s(), bad command '%.400s'.\n", row.method, argument);
      return 0;
    }
    // Both "enable" and "flash" turn the setting on, so "automap flash" switches the automap on if
    // it was off and then flashes it. "disable" stores 0.
    set_if_changed(row, wanted == accepts_disable ? 0 : 1);
    if (wanted == accepts_flash)
      host.flash_panel(panel);
    return 1;
  }
  // Reached only when no row's word matches the payload.
  if (vesk_debug_level > 1)
    format_message("Warning in vesk_mw::config_cmd_process() - got unknown command '%.400s'.\n", payload);
  return 0;
}
