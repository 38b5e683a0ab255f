// Channels of the tabbed channel window: creation in name order, diversion with its limit,
// selection across the two rows of tabs, and the strip's geometry.
#include "panels/channel_model.h"

#include "panels/panel_text.h"
#include "support/log.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

vesk_channel_view::~vesk_channel_view() = default;
vesk_channel_views::~vesk_channel_views() = default;

void vesk_channel_tooltip(const vesk_channel &channel, char out[200]) {
  // The name field is at most 39 bytes, so the tooltip fits its 200 bytes.
  if (channel.combined)
    std::snprintf(out, 200, "Display of all channels combined.");
  else
    std::snprintf(out, 200, "Tabbed display for channel '%s'.", channel.name);
}

void vesk_channel_introduction(const vesk_channel &channel, char out[80]) {
  if (channel.combined)
    std::snprintf(out, 80, " \nTabbed display for all channels combined.\n");
  else
    std::snprintf(out, 80, " \nTabbed display for channel '%s'\n", channel.name);
}

vesk_channel_model::vesk_channel_model(vesk_channel_views &v) : views(v) {}

vesk_channel *vesk_channel_model::find(const char *name) {
  char wanted[40];
  // The wanted name is cut to 39 bytes in the same way create stores names, so an over-long name
  // still finds its own cut-down channel.
  vesk_copy_cut(wanted, (int)sizeof wanted, name);
  for (auto &c : channels)
    if (std::strcmp(c->name, wanted) == 0)
      return c.get();
  return nullptr;
}

vesk_channel *vesk_channel_model::create(const char *name, int is_combined) {
  std::unique_ptr<vesk_channel> c(new vesk_channel);
  vesk_copy_cut(c->name, (int)sizeof c->name, name);
  c->combined = is_combined;
  c->row = current_row;
  // The new channel goes before the first one whose name is equal or greater, which keeps the list
  // in byte order. A duplicate name lands before its twin.
  auto at = std::find_if(channels.begin(), channels.end(),
                         [&](const std::unique_ptr<vesk_channel> &o) { return std::strcmp(o->name, c->name) >= 0; });
  vesk_channel *made = c.get();
  channels.insert(at, std::move(c));
  // The view is made only after insertion, and the first channel ever made becomes the selection.
  made->view = views.create(*made);
  if (!selected)
    selected = made;
  return made;
}

void vesk_channel_model::divert(const char *name) {
  // "(all)" is made on the first diversion and sits in `channels`, which is why the limit check
  // subtracts one.
  if (!combined)
    combined = create("(all)", 1);
  overflow = false;
  vesk_channel *c = find(name ? name : "");
  if (!c) {
    // With "(all)" plus 64 named channels the size is 65, and 64 >= 64, so a 65th name is refused
    // and overflow is set instead.
    if ((int)channels.size() - 1 >= VESK_CHANNEL_LIMIT) {
      // A server naming channels without end must not make tabs and scrollbacks without end.
      if (!limit_logged && vesk_debug_level > 0)
        format_message("Warning in vesk_channel_window::set_divert_channel(), more than %d channels, text for '%.39s' "
                       "goes to (all).\n",
                       VESK_CHANNEL_LIMIT, name ? name : "");
      // The flag keeps the warning to once, until remove_all resets it.
      limit_logged = true;
      divert_target = nullptr;
      overflow = true;
      return;
    }
    c = create(name ? name : "", 0);
  }
  divert_target = c;
}

void vesk_channel_model::end_divert() {
  // Ending a diversion that has neither a target nor an overflow is logged and changes nothing.
  if (!divert_target && !overflow) {
    if (vesk_debug_level > 0)
      format_message("Error in vesk_channel_window::clear_divert_channel(), null divert channel?\n");
    return;
  }
  divert_target = nullptr;
  overflow = false;
}

bool vesk_channel_model::display_text(const char *text, int length) {
  // Overflowing text goes only to "(all)", and false tells the caller to write it to the main
  // display as well.
  if (overflow && combined) {
    combined->view->append(text, length);
    combined->received = 1;
    if (combined != selected)
      combined->unread = 1;
    return false;
  }
  if (!divert_target || !combined) {
    if (vesk_debug_level > 0)
      format_message("Error in vesk_channel_window::display_socket_data(), null divert channel?\n");
    return false;
  }
  // The second entry is null when the target is "(all)" itself, so the text is never appended
  // twice.
  vesk_channel *targets[2] = {divert_target, combined != divert_target ? combined : nullptr};
  for (vesk_channel *c : targets) {
    if (!c)
      continue;
    c->view->append(text, length);
    c->received = 1;
    if (c != selected)
      c->unread = 1;
  }
  return true;
}

void vesk_channel_model::remove_all() {
  // The pointers are cleared before the channels that own their objects are destroyed. current_row
  // is kept.
  selected = other_selected = divert_target = combined = nullptr;
  overflow = false;
  limit_logged = false;
  channels.clear();
}

void vesk_channel_model::select(vesk_channel *channel) {
  if (!channel)
    return;
  selected = channel;
  channel->unread = 0;
}

void vesk_channel_model::switch_rows() {
  current_row = current_row ? 0 : 1;
  // other_selected holds the other row's selection across switches. It starts null, so
  // settle_selection may be needed after the first switch.
  std::swap(selected, other_selected);
}

void vesk_channel_model::move_to_other_row(vesk_channel *channel) {
  if (channel)
    channel->row = channel->row ? 0 : 1;
}

void vesk_channel_model::settle_selection() {
  // A selection still in the current row is kept; otherwise the first channel of that row in name
  // order is taken. With an empty row the selection is left unchanged.
  if (selected && selected->row == current_row)
    return;
  for (auto &c : channels)
    if (c->row == current_row) {
      selected = c.get();
      return;
    }
}

int vesk_channel_model::count_in_row(int row) const {
  int n = 0;
  for (auto &c : channels)
    n += c->row == row;
  return n;
}

vesk_channel_placement vesk_channel_model::place(int x, int y, int w, int h, int tw, int th) const {
  vesk_channel_placement p;
  // Example: w = 400, th = 16, tw = 120 and 3 tabs give f = 20, l = 379 and b = min(136, 126 - 2)
  // = 124, so tabs start at x + 1, x + 127 and x + 253, and the row switch sits at x + 381.
  const int f = th + 4;
  const int l = std::max(1, w - th - 5);
  const int n = std::max(1, count_in_row(current_row));
  const int b = std::max(1, std::min(tw + th, l / n - 2));
  p.row_switch = vesk_rect(x + l + 2, y + 2, std::max(1, th), std::max(1, th));
  p.placeholder_tab = vesk_rect(x + 1, y + 1, b, f);
  p.display = vesk_rect(x, y + f + 1, std::max(1, w), std::max(1, h - f - 1));
  int k = 0;
  for (auto &c : channels)
    if (c->row == current_row)
      p.tabs.push_back(vesk_rect(x + 1 + k++ * (b + 2), y + 1, b, f));
  return p;
}

bool vesk_channel_model::display_visible(const vesk_channel &c, int shown) const {
  return shown && c.row == current_row && &c == selected;
}

bool vesk_channel_model::tab_visible(const vesk_channel &c, int shown) const { return shown && c.row == current_row; }

bool vesk_channel_model::placeholder_visible(int shown) const { return shown && count_in_row(current_row) == 0; }

int vesk_channel_model::tab_state(const vesk_channel &c) const {
  // The selected tab shows as selected even when it is unread.
  if (&c == selected)
    return 0;
  return c.unread ? 1 : 2;
}
