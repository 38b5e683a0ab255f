// Fuzzes the payload readers of the panel tags: "window_create" (with the menu labels it makes),
// "config", "bf"/"b" and "chdiv"/"chudiv". The first byte picks the reader; the rest is the payload.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "config/settings.h"
#include "net/tag_dispatch.h"
#include "panels/button_bars.h"
#include "panels/channel_model.h"
#include "panels/panel_text.h"
#include "panels/popup_model.h"
#include "support/log.h"

namespace {

struct null_view : vesk_popup_view {
  bool shown = false;
  bool is_shown() override { return shown; }
  void show(bool on) override { shown = on; }
  void set_button_state(int) override {}
  void get_geometry(int &x, int &y, int &w, int &h) override { x = y = w = h = 0; }
  void move(int, int) override {}
  void resize(int, int) override {}
  void fit_to_text(int, int) override {}
};

struct null_host : vesk_popup_host {
  std::unique_ptr<vesk_popup_view> create_view(const vesk_popup_entry &) override {
    return std::unique_ptr<vesk_popup_view>(new null_view);
  }
  void send_command(const char *text, int) override { (void)std::strlen(text); }
  void screen_size(int &w, int &h) override { w = 1280, h = 1024; }
  void focus_input() override {}
  void menu_changed() override {}
  void buttons_changed() override {}
};

struct counting_views : vesk_channel_views {
  struct view : vesk_channel_view {
    size_t bytes = 0;
    void append(const char *, int n) override { bytes += (size_t)n; }
  };
  std::unique_ptr<vesk_channel_view> create(const vesk_channel &) override {
    return std::unique_ptr<vesk_channel_view>(new view);
  }
};

struct null_flash : vesk_panel_flash_host {
  void flash_panel(int) override {}
};

// A menu label made from a server name marks no mnemonic and holds no control byte.
void check_label(const vesk_fixed_text &label) {
  int ampersands = 0;
  for (int i = 0; i <= label.length; i++) {
    const unsigned char c = (unsigned char)label.data[i];
    if (c == '&') {
      ampersands++;
      continue;
    }
    if (ampersands % 2)
      __builtin_trap();
    ampersands = 0;
    if (i < label.length && (c < 0x20 || c == 0x7F))
      __builtin_trap();
  }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  vesk_client_set_debug_logfile_name("/dev/null");
  vesk_debug_level = 3;
  vesk_config::current_char_cfg = vesk_config::add(*vesk_config::make_fresh());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1)
    return 0;
  const int which = data[0] % 5;
  // Exactly as long as the payload, terminator right after, so over-reads are caught.
  std::unique_ptr<char[]> payload(new char[size]);
  std::memcpy(payload.get(), data + 1, size - 1);
  payload[size - 1] = 0;
  const char *p = payload.get();
  switch (which) {
  case 0: {
    null_host host;
    vesk_popup_model model(host);
    // Twice: the second one is a duplicate when the first was read.
    model.create_window(p);
    model.create_window(p);
    model.toggle_number(1, 2);
    for (const vesk_popup_menu_item &item : model.menu_items())
      if (item.id >= VESK_POPUP_MENU_FIRST_ID && item.id < VESK_POPUP_MENU_FIRST_ID + VESK_POPUP_MENU_LIMIT)
        check_label(item.label);
    model.destroy_all();
    vesk_fixed_text label;
    vesk_menu_label_from_server(p, label);
    check_label(label);
    break;
  }
  case 1: {
    null_flash flash;
    vesk_config_cmd_process(p, flash);
    break;
  }
  case 2: {
    // The payload's first line is the tag name, the rest its payload.
    const char *newline = std::strchr(p, '\n');
    char name[64] = "";
    size_t n = newline ? (size_t)(newline - p) : std::strlen(p);
    std::memcpy(name, p, n < sizeof name - 1 ? n : sizeof name - 1);
    const char *rest = newline ? newline + 1 : "";
    vesk_tag_match match = vesk_find_tag_handler(name);
    vesk_fkey_model fkeys;
    vesk_hint_model hints;
    if (match.handler == vesk_tag_fkey_button)
      fkeys.setup_button(match.number, rest);
    else if (match.handler == vesk_tag_hint_button)
      hints.setup_button(name, match.number, rest);
    vesk_rect rects[VESK_HINT_COUNT];
    bool shown[VESK_HINT_COUNT];
    hints.place(0, 0, rects, shown);
    break;
  }
  default: {
    // Lines alternate between channel names and diverted text.
    counting_views views;
    vesk_channel_model channels(views);
    const char *line = p;
    int k = 0;
    while (*line) {
      const char *end = std::strchr(line, '\n');
      int length = end ? (int)(end - line) : (int)std::strlen(line);
      std::string text(line, (size_t)length);
      if (k++ % 2 == 0)
        channels.divert(text.c_str());
      else if (!channels.display_text(text.data(), length))
        channels.end_divert();
      if (length == 0)
        channels.remove_all();
      line = end ? end + 1 : line + length;
    }
    channels.place(0, 0, 400, 100, 108, 13);
    break;
  }
  }
  return 0;
}
