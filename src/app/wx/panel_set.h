// vesk_panel_set: every panel of the main window. It creates them, places them for the layout,
// shows and resets them at log-in and when a connection ends, hands them their tags, follows the
// settings that change them, and sends server text to the display it is diverted to. A new panel
// joins the set; the main window only routes to it.
#pragma once

#include "app/layout.h"

#include <memory>

class vesk_mw;
class wxFrame;
class wxWindow;
class vesk_ansi_display;
class vesk_line_edit;
class vesk_line_edit_host;
class vesk_automap_window;
class vesk_group_display;
class vesk_vital_bars;
class vesk_status_bar;
class vesk_fkey_manager;
class vesk_hint_buttons;
class vesk_direction_buttons;
class vesk_channel_window;
class vesk_popup_manager;
class vesk_text_buffer;
class vesk_button_target;

class vesk_panel_set {
public:
  explicit vesk_panel_set(vesk_mw &owner);
  ~vesk_panel_set();

  // Every panel, as a child of the main window (the map also gets its own frame).
  void create();
  // The panels' own sizes the layout needs.
  void fill_layout_input(vesk_layout_input &in) const;
  // Every panel into its rectangle of the layout.
  void place(const vesk_layout &out);

  // The connection: starting (the offline buttons go), logged in (the panels come as their
  // settings say), ended (back to the offline state).
  void connecting();
  // The connection is up (before log-in): the input line's history of names.
  void connected();
  void logged_in();
  void connection_ended();

  // The server's echo negotiation: typed text invisible, not stored, not echoed.
  void set_secret(bool on);
  bool secret = false;

  // A tag owned by a panel, by its handler in the tag table; false when no panel owns it.
  bool tag(int handler, const char *name, int number, const char *data, int length);

  // Server text to the display it goes to now: the main display, a popup or a channel.
  void show_text(const char *text, int length);
  void divert_output(const char *popup_name, bool suspend_and_clear);
  void end_divert();
  void end_append();
  // Sends server text to the main display again and ends a channel diversion.
  void end_all_diversions();
  // A frame of server text ended: the displays that took some show it.
  void text_received();
  // The scrollback the keys scroll: the channel window's current tab while it shows, else null.
  vesk_text_buffer *channel_current_text();
  // The "colorflash" event: the display server text goes to now flashes.
  void color_flash(const char *text);
  // A ping's answer took this long.
  void ping_sample(int milliseconds);
  void channel_clear_all();
  void toggle_popup_number(int n);
  vesk_ansi_display *find_popup_display(const char *name);

  // Settings that change panels.
  void status_bar_changed(int on);
  void sky_bar_changed(int on);
  void vital_bars_changed(int hpbar, int exp, int enemy_hpbar);
  void group_display_changed(int mode);
  void main_scrollbar_changed(int on);
  void button_theme_changed();
  void fonts_changed();
  // A character's settings arrive: the scroll bar, and the map's cell size, place and visibility.
  void configuration_selected();
  // Moves the map between the main window, the text area (layout 0) and its own frame.
  void place_automap();
  void show_automap();
  void automap_set_size(int cell_size);
  void automap_bigger();
  void automap_smaller();

  // What the panels keep goes to the settings (the popups' places); at exit the popups close.
  void save();
  void close_popups();

  vesk_ansi_display *main_display = nullptr;
  // The display server text goes to: the main display, or a popup it is diverted to.
  vesk_ansi_display *output_display = nullptr;
  vesk_line_edit *input_window = nullptr;
  vesk_automap_window *automap = nullptr;
  wxFrame *map_frame = nullptr;
  vesk_group_display *group_display = nullptr;
  vesk_vital_bars *status_display = nullptr;
  vesk_status_bar *status_bar = nullptr;
  vesk_fkey_manager *fkey_buttons = nullptr;
  vesk_hint_buttons *hint_buttons = nullptr;
  vesk_direction_buttons *direction_buttons = nullptr;
  vesk_channel_window *channel_window = nullptr;
  vesk_popup_manager *popup_manager = nullptr;
  int channel_divert = 0;

private:
  void place_embedded_automap();
  void place_group_display();
  void place_status_panels(const vesk_layout &out);
  // The buttons and tabs draw their labels again, in the theme's colours and the fonts.
  void redraw_buttons();

  vesk_mw &mw;
  std::unique_ptr<vesk_line_edit_host> input_host;
  std::unique_ptr<vesk_button_target> button_target;
};
