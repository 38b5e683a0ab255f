// vesk_mw: the one main window. It owns the panel set, the menus, the game connection and the
// stream parser, routes what arrives to them, and runs the 20 ms tick that drives the program.
#pragma once

#include "app/incoming_speech.h"
#include "app/layout.h"
#include "app/session_recorder.h"
#include "app/wx/command_runner.h"
#include "app/wx/keyboard_tour.h"
#include "app/wx/menu_actions.h"
#include "app/wx/panel_set.h"
#include "app/wx/server_identity.h"
#include "app/wx/settings_host.h"
#include "app/wx/tick_timer.h"
#include "drawing/wx/wx_blit.h"
#include "net/connection.h"
#include "net/connection_state.h"
#include "net/ping_watch.h"
#include "net/stream_parser.h"
#include "support/browser.h"
#include "support/fixed_text.h"
#include "ui/wx/embedded_window.h"

#include <cstdint>
#include <list>
#include <wx/frame.h>
#include <wx/timer.h>

class vesk_mw : public wxFrame,
               public vesk_stream_listener,
               public vesk_connection_events,
               public vesk_keyboard_home {
public:
  enum { timer_ping = 113, timer_save = 114 };

  vesk_mw(const wxString &title, const wxPoint &position, const wxSize &size);
  ~vesk_mw() override;

  // The connection manager.
  void socket_connect(int port);
  void socket_handler();
  void send_command(const char *text, int echo);
  void send_line(const char *text) { connection.send_line(text); }
  void handle_disconnect(const char *reason);
  void ping_step();

  // Local text and shutdown.
  void queue_local_message(const char *text);
  // A link clicked in the text: opened by the next tick (a second one before it replaces it).
  void open_url(const char *url);
  // Starts the browser without waiting; the outcome is looked at on later ticks.
  void launch_browser_or_explain(const char *url, const char *success_line);
  void reset_output_state();
  void show_local_text(const char *text);
  void system_shutdown_handler();
  void process_socket_data(const char *data, int count) { parser.process_socket_data(data, count, *this); }
  void process_tagged_data(const char *name, const char *data, int length);

  // The periodic save of every setting; a failure is told once until a save works again.
  void save_settings();
  bool settings_save_failed = false;

  // Lays the window out again for its size, the settings and the panels' own sizes.
  void layout_windows();
  void relayout() {
    layout_windows();
    Refresh(false);
  }
  // The text font, its size or compact mode changed: every panel takes it, and the layout follows.
  void fonts_to_panels();

  vesk_panel_set panels{*this};
  vesk_keyboard_tour keyboard_tour{*this, panels};
  vesk_menu_actions menu_actions{*this};
  vesk_command_runner commands{*this};
  vesk_settings_host settings_host{*this};
  vesk_session_recorder session_recorder;
  vesk_incoming_speech speech;
  // The server's key after each handshake, the changed-key dialog and "//certificate".
  vesk_server_identity server_identity{this};

  vesk_connection connection;
  vesk_stream_parser parser;
  int connection_state = offline;
  int exit_countdown = 0;
  int settings_changed = 0;
  int64_t ping_sent_time = 0;
  vesk_ping_watch ping_watch;
  long login_time = 0;
  long last_command_time = 0;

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
  struct browser_launch {
    vesk_browser_launch launch;
    vesk_fixed_text success_line;
  };
  void delayed_initialization();
  void finish_browser_launch(const browser_launch &done);
  void on_place_changed(wxEvent &event);
  void tag_login(const char *data);
  void tag_event(const char *data);
  void open_audio_output();
  void repaint_handler(wxPaintEvent &event);
  void on_mouse(wxMouseEvent &event);
  // The 20 ms tick; true when it did something (see vesk_tick_timer).
  bool OnTimer();
  void on_close(wxCloseEvent &event);
  void OnResize(wxSizeEvent &event);
  void shutdown_now();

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

  // vesk_connection_events
  void received(const char *data, int count) override {
    tick_busy = true;
    process_socket_data(data, count);
  }
  void disconnected(const char *reason) override {
    tick_busy = true;
    handle_disconnect(reason);
  }
  void connected() override;
  void server_checked(const vesk_trust_report &report) override;

  // The window's picture is drawn a band of rows at a time: the panels cover most of it, so a
  // window-sized picture and its screen copy would be kept for the little that shows.
  static const int window_band_rows = 64;
  vesk_bitmap window_band{0, 0};
  vesk_screen_blitter window_blitter;
  class vesk_font *link_font = nullptr;
  vesk_fixed_text pending_message;
  int pending_message_flag = 0;
  char pending_url[1024];
  int pending_url_flag = 0;
  // Browsers started and not yet ended; each is reaped by its own pid (a list: never copied).
  std::list<browser_launch> browsers;
  int constructed = 0;
  int focus_return = 0;
  int partial_line_ticks = 0;

  vesk_tick_timer tick_timer{[this] { return OnTimer(); }};
  bool tick_busy = false;
  wxTimer ping_timer;
  wxTimer save_timer;
};

// The process-wide main window, set during its construction.
extern vesk_mw *vesk_main_window;
