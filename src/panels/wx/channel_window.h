// vesk_channel_window: the tabbed channel area of the main window, a window group over the
// engine's channel model; each channel has a tab button and a scrollback display.
#pragma once

#include "ui/wx/embedded_window.h"
#include "panels/channel_model.h"
#include "panels/wx/image_button.h"

class vesk_ansi_display;
class vesk_channel_window;
class vesk_text_buffer;

// A channel's tab: its look from the selected and unread marks, with the small button that moves
// the channel to the other row.
class vesk_channel_tab : public vesk_image_button {
public:
  vesk_channel_tab(wxWindow *parent, vesk_channel_window *window, bool with_mover);
  void render() override;
  void press() override;
  void layout(int resized) override;

  vesk_channel_window *window;
  vesk_image_button *mover = nullptr;
};

class vesk_channel_window : public vesk_window_group, public vesk_channel_views {
public:
  explicit vesk_channel_window(wxWindow *parent);
  ~vesk_channel_window() override;

  void divert(const char *name);
  void end_divert() { model.end_divert(); }
  // A run of diverted text; false when no channel took it.
  bool display_text(const char *text, int length);
  // "//cclear" and "C&lear Scrollback".
  void remove_all();
  void set_font(const vesk_glyph_font *font);
  // Redraws once the channel displays that received text in this block of server data.
  void refresh_received();
  // The scrollback of the display that shows now (a channel's or the placeholder's).
  vesk_text_buffer *current_text();

  void tab_pressed(vesk_channel_tab *tab);
  void mover_pressed(vesk_channel_tab *tab);

  void set_visible(int flag) override;
  void set_geometry(int x, int y, int width, int height) override;
  void theme_changed() override;

  // vesk_channel_views
  std::unique_ptr<vesk_channel_view> create(const vesk_channel &channel) override;

  vesk_channel_model model{*this};
  vesk_channel_tab *placeholder_tab = nullptr;
  vesk_ansi_display *placeholder_display = nullptr;
  vesk_image_button *row_switch = nullptr;

private:
  void relayout();
  vesk_channel *channel_of(vesk_channel_tab *tab);
  const vesk_glyph_font *font = nullptr;
};
