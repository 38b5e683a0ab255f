// The tabbed channel window without the toolkit: the sorted channels with their rows and
// selected/unread marks, the divert target and "(all)", where tabs and displays go, and which
// of them show.
#pragma once

#include "ui/geometry.h"

#include <memory>
#include <vector>

enum { VESK_CHANNEL_LIMIT = 64 }; // named channels; "(all)" comes on top

struct vesk_channel;

// A channel's tab and display on the toolkit side.
class vesk_channel_view {
public:
  virtual ~vesk_channel_view();
  virtual void append(const char *text, int length) = 0;
};

class vesk_channel_views {
public:
  virtual ~vesk_channel_views();
  // The tab and display of a new channel, its display holding the channel's introduction.
  virtual std::unique_ptr<vesk_channel_view> create(const vesk_channel &channel) = 0;
};

struct vesk_channel {
  char name[40];
  int combined = 0;
  int row = 0;
  int unread = 0;
  int received = 0; // text arrived since the last redraw
  std::unique_ptr<vesk_channel_view> view;
};

// The texts a new channel's tab and display carry.
void vesk_channel_tooltip(const vesk_channel &channel, char out[200]);
void vesk_channel_introduction(const vesk_channel &channel, char out[80]);

// Where the strip's parts go in the rectangle (x, y, w, h), for a medium font in which
// "123456789012345678" measures text_width x text_height.
struct vesk_channel_placement {
  vesk_rect row_switch;
  vesk_rect placeholder_tab;
  vesk_rect display; // every channel display and the placeholder display
  std::vector<vesk_rect> tabs; // the current row's tabs, in list order
};

class vesk_channel_model {
public:
  explicit vesk_channel_model(vesk_channel_views &views);

  // "chdiv": "(all)" and the channel made if missing; the channel becomes the divert target.
  void divert(const char *name);
  // "chudiv".
  void end_divert();
  // A run of diverted text. False when no channel took it (no target): the caller writes it to
  // the main display so that it is not lost.
  bool display_text(const char *text, int length);
  // "//cclear": every channel gone; the diversion itself stays on.
  void remove_all();

  vesk_channel *find(const char *name);
  // A tab press: the channel is selected and its unread mark cleared.
  void select(vesk_channel *channel);
  // The row switch: the other row shows, its selection with it.
  void switch_rows();
  // The small button on a tab.
  void move_to_other_row(vesk_channel *channel);
  // Keeps the selection in the current row (the first of the row when it left).
  void settle_selection();

  int count_in_row(int row) const;
  vesk_channel_placement place(int x, int y, int width, int height, int text_width, int text_height) const;
  // Which parts show while the window is shown (shown 1) or hidden.
  bool display_visible(const vesk_channel &channel, int shown) const;
  bool tab_visible(const vesk_channel &channel, int shown) const;
  bool placeholder_visible(int shown) const;
  // The tab's look: 0 selected, 1 unread, 2 other.
  int tab_state(const vesk_channel &channel) const;

  std::vector<std::unique_ptr<vesk_channel>> channels; // sorted by name, byte order
  vesk_channel *selected = nullptr;
  vesk_channel *other_selected = nullptr;
  vesk_channel *divert_target = nullptr;
  vesk_channel *combined = nullptr;
  int current_row = 0;
  // The diversion is for a channel beyond the limit: its text goes to "(all)" and the main display.
  bool overflow = false;

private:
  vesk_channel *create(const char *name, int is_combined);

  vesk_channel_views &views;
  bool limit_logged = false;
};
