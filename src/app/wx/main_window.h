// vesk_mw: the one main window, the client (app/client.h) with its windows. It owns the panel set
// and the menus, routes what arrives to them, and runs the 20 ms tick that drives the program.
#pragma once

#include "app/client.h"
#include "app/layout.h"
#include "app/wx/keyboard_tour.h"
#include "app/wx/menu_actions.h"
#include "app/wx/panel_set.h"
#include "app/wx/server_identity.h"
#include "app/wx/settings_host.h"
#include "app/wx/tick_timer.h"
#include "drawing/wx/wx_blit.h"
#include "net/stream_parser.h"
#include "ui/wx/embedded_window.h"

#include <cstdint>
#include <wx/frame.h>
#include <wx/timer.h>

class vesk_mw : public wxFrame,
               public vesk_client,
               public vesk_stream_listener,
               public vesk_keyboard_home {
public:
  enum { timer_ping = 113, timer_save = 114 };

  vesk_mw(const wxString &title, const wxPoint &position, const wxSize &size);
  ~vesk_mw() override;

  // Lays the window out again for its size, the settings and the panels' own sizes.
  void layout_windows();
  void relayout() override {
    layout_windows();
    Refresh(false);
  }
  // The text font, its size or compact mode changed: every panel takes it, and the layout follows.
  void fonts_to_panels();

  vesk_panel_set panels{*this};
  vesk_keyboard_tour keyboard_tour{*this, panels};
  vesk_menu_actions menu_actions{*this};
  vesk_settings_host settings_host{*this};
  // The server's key after each handshake, the changed-key dialog and "//certificate".
  vesk_server_identity server_identity{this};

  // The window's own place on the desktop (main_window_geometry.cpp). The smallest client size
  // the layout keeps whole becomes the window's minimum, which the window manager holds it to.
  void apply_minimum_size(const vesk_layout_input &in);
  vesk_size min_client;
  // Start-up: the saved place and size (on a screen) and maximised state, then the window shows.
  void show_on_desktop();
  // The place, client size and maximised state go to the system settings, to be saved with them.
  void remember_window_place();
  // The last place and client size the window had while neither maximised nor iconised (x, y of
  // its frame), and whether it is maximised now.
  vesk_rect normal_place{0, 0, 0, 0};
  bool normal_place_maximized = false;

  // Layout values: the settings the layout reads (their defaults until the settings arrive),
  // the last non-zero client size, the background and the clickable web address.
  vesk_layout_settings layout_settings;
  int background_style = 3;
  int saved_width = 0, saved_height = 0;
  vesk_background background;
  vesk_rect web_link;

private:
  void delayed_initialization();
  void on_place_changed(wxEvent &event);
  void open_audio_output();
  void repaint_handler(wxPaintEvent &event);
  void on_mouse(wxMouseEvent &event);
  // The 20 ms tick; true when it did something (see vesk_tick_timer).
  bool OnTimer();
  void on_close(wxCloseEvent &event);
  void OnResize(wxSizeEvent &event);

  // vesk_client: what the windows answer.
  void refresh_main() override;
  vesk_stream_listener &stream_listener() override { return *this; }
  void windows_connecting() override { panels.connecting(); }
  void windows_connected() override { panels.connected(); }
  void windows_logged_in(const char *name) override;
  void windows_connection_ended() override;
  bool tag_to_panels(int handler, const char *name, int number, const char *data, int length) override {
    return panels.tag(handler, name, number, data, length);
  }
  void color_flash(const char *text) override { panels.color_flash(text); }
  void ping_sample(int milliseconds) override { panels.ping_sample(milliseconds); }
  bool secret_mode() override { return panels.secret; }
  void keep_window_state() override;
  void shutdown_now() override;
  void list_history() override;
  void clear_channels() override { panels.channel_clear_all(); }
  void certificate_command(const char *argument) override { server_identity.certificate_command(argument); }
  int64_t echo_mark() override;
  void echo_done(int64_t mark) override;

  // vesk_keyboard_home: a click on a panel gives the keyboard back to the input line.
  wxWindow *home_window() override { return this; }
  void take_keyboard() override;

  // vesk_stream_listener
  void on_chunk_begin() override;
  void on_text(const char *text, int length) override {
    speech.server_text(text, length);
    panels.show_text(text, length);
  }
  void on_tagged_item(const char *name, const char *data, int length) override { process_tagged_data(name, data, length); }
  void on_bell() override;
  void on_echo(bool echo_on) override { panels.set_secret(!echo_on); }
  void on_chunk_end() override { panels.text_received(); }

  // vesk_connection_events: the server's key is checked by the window.
  void server_checked(const vesk_trust_report &report) override;

  // The window's picture is drawn a band of rows at a time: the panels cover most of it, so a
  // window-sized picture and its screen copy would be kept for the little that shows.
  static const int window_band_rows = 64;
  vesk_bitmap window_band{0, 0};
  vesk_screen_blitter window_blitter;
  class vesk_font *link_font = nullptr;
  int constructed = 0;
  int focus_return = 0;

  vesk_tick_timer tick_timer{[this] { return OnTimer(); }};
  wxTimer ping_timer;
  wxTimer save_timer;
};

// The process-wide main window, set during its construction.
extern vesk_mw *vesk_main_window;
