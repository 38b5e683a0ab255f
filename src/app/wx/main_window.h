// vesk_mw: the one main window. It owns every child for the life of the process, the game
// connection and the stream parser, and runs the 20 ms tick that drives the program.
#pragma once

#include "app/exit_dialogs.h"
#include "app/layout.h"
#include "app/wx/menu_bar.h"
#include "app/wx/tick_timer.h"
#include "config/settings.h"
#include "drawing/wx/wx_blit.h"
#include "net/connection.h"
#include "net/ping_watch.h"
#include "support/browser.h"
#include "net/stream_parser.h"
#include "support/fixed_text.h"

#include <cstdint>
#include <list>
#include <wx/frame.h>
#include <wx/timer.h>

class vesk_ansi_display;
class vesk_confirm_dialog;
class vesk_automap_window;
struct vesk_dirs_payload;
class vesk_group_display;
class vesk_status_bar;
class vesk_vital_bars;
class vesk_line_edit;
class vesk_fkey_manager;
class vesk_hint_buttons;
class vesk_direction_buttons;
class vesk_channel_window;
class vesk_popup_manager;
class vesk_text_buffer;

enum { offline = 0, creating = 1, playing = 2, logging_off = 3 };

class vesk_mw : public wxFrame,
               public vesk_stream_listener,
               public vesk_connection_events,
               public vesk_config_host {
public:
  enum { timer_ping = 113, timer_save = 114 };

  vesk_mw(const wxString &title, const wxPoint &position, const wxSize &size);
  ~vesk_mw() override;

  // The connection manager.
  void socket_connect(int port);
  void socket_handler();
  void send_command(const char *text, int echo);
  void send_line(const char *text) { connection.send_line(text); }
  void append_outgoing_string(const char *text) { connection.append_outgoing_string(text); }
  void handle_disconnect(const char *reason);
  void ping_step();

  // Local text and shutdown.
  void queue_local_message(const char *text);
  // A link clicked in the text: opened by the next tick (a second one before it replaces it).
  void open_url(const char *url);
  // Starts the browser without waiting; the outcome is looked at on later ticks.
  void launch_browser_or_explain(const char *url, const char *success_line);
  struct browser_launch {
    vesk_browser_launch launch;
    vesk_fixed_text success_line;
  };
  void finish_browser_launch(const browser_launch &done);
  void reset_output_state();
  void show_local_text(const char *text);
  void system_shutdown_handler();
  void process_socket_data(const char *data, int count) { parser.process_socket_data(data, count, *this); }
  void process_tagged_data(const char *name, const char *data, int length);
  void show_text_output(const char *text, int length);

  // The client's own commands and their screens (main_window_commands.cpp). The screens are
  // also the Help menu's: Keyboard Shortcuts, About, Basic Commands (0) and More Commands (1).
  bool run_client_command(const char *text);
  void echo_command(const char *text);
  void show_command_list();
  void show_keyboard_help();
  void show_version_text();
  void show_ingame_help(int more_commands);

  // The tags the main window handles itself (main_window_dispatch.cpp).
  void tag_login(const char *data);
  void tag_event(const char *data);
  void divert_output(const char *popup_name, bool suspend_and_clear);
  void end_divert();
  void end_append();
  // Sends server text to the main display again and ends a channel diversion.
  void end_all_diversions();

  // Links to the input line and the panels, which arrive with their own work; until then
  // these do nothing (the secret-mode flag is kept, so local echo already honours it).
  void input_secret_mode(bool secret);
  bool input_is_secret() const { return input_secret != 0; }
  void input_list_history();
  vesk_ansi_display *find_popup_display(const char *name);
  void channel_clear_all();
  void channel_divert_start(const char *channel);
  void channel_divert_end();
  // False when no channel took the text (the main display must).
  bool channel_display_text(const char *text, int length);
  void status_bar_ping_sample(int milliseconds);
  void output_colorflash(const char *text);

  // The automap (main_window_automap.cpp): docked in the main window or alone in map_frame.
  void create_automap();
  void place_automap();
  // Layout 0 has no left column: the docked map sits in the text area's top-right corner.
  void place_embedded_automap();
  void show_automap();
  // A character's settings arrive: the map takes their cell size, place and visibility.
  void apply_automap_settings();
  void automap_set_size(int cell_size);
  void automap_bigger();
  void automap_smaller();
  void automap_changed() override;
  void tag_dirs(const char *data);
  void direction_buttons_dirs(const vesk_dirs_payload &dirs);
  // The button bars, the channel window and the popups (main_window_buttons.cpp).
  void create_button_panels();
  void place_button_panels(const vesk_layout &layout);
  void button_panels_login();
  void button_panels_connecting();
  void button_panels_connection_ended();
  void button_panels_tag(int handler, const char *name, int number, const char *data);
  void tag_config(const char *data);
  void channel_window_refresh();
  vesk_text_buffer *channel_current_text();
  void toggle_popup_number(int n);
  void save_popup_geometry();
  // The periodic save of every setting; a failure is told once until a save works again.
  void save_settings();
  bool settings_save_failed = false;
  void close_popups();
  void button_panels_theme_changed();
  void button_panels_font_changed();
  vesk_fkey_manager *fkey_buttons = nullptr;
  vesk_hint_buttons *hint_buttons = nullptr;
  vesk_direction_buttons *direction_buttons = nullptr;
  vesk_channel_window *channel_window = nullptr;
  vesk_popup_manager *popup_manager = nullptr;

  int input_secret = 0;

  // The status bar, vital bars and group display (main_window_status.cpp).
  void create_status_panels();
  void place_group_display();
  void place_status_panels(const vesk_layout &out);
  void show_status_panels_at_login();
  void reset_status_panels();
  vesk_group_display *group_display = nullptr;
  vesk_vital_bars *status_display = nullptr;
  vesk_status_bar *status_bar = nullptr;

  vesk_ansi_display *main_display = nullptr;
  vesk_ansi_display *output_display = nullptr;
  vesk_line_edit *input_window = nullptr;
  vesk_automap_window *automap = nullptr;
  wxFrame *map_frame = nullptr;

  vesk_connection connection;
  vesk_stream_parser parser;
  int connection_state = offline;
  int exit_countdown = 0;
  int settings_changed = 0;
  vesk_fixed_text pending_message;
  int pending_message_flag = 0;
  int channel_divert = 0;
  int64_t ping_sent_time = 0;
  vesk_ping_watch ping_watch;
  long login_time = 0;
  long last_command_time = 0;
  int constructed = 0;
  int focus_return = 0;

private:
  void delayed_initialization();
public:
  void layout_windows();
  void read_layout_settings();
  // The smallest client size the layout keeps whole becomes the window's minimum, which the
  // window manager holds it to (main_window_geometry.cpp).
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
  void on_place_changed(wxEvent &event);
  // The "qvclstatus" line with the display settings the server is told about.
  void send_settings_status();

  // vesk_config_host (main_window_settings.cpp)
  void get_text_font(std::string &description, int &point_size) override;
  void get_button_font(std::string &description, int &point_size) override;
  void apply_text_font(const char *description, int point_size) override;
  void apply_button_font(const char *description, int point_size) override;
  void relayout() override;
  void mark_settings_changed() override;
  void text_font_to_panels() override;
  void main_scrollbar_changed(int on) override;
  void layout_changed(int layout) override;
  void button_theme_changed(int theme) override;
  void background_theme_changed(int theme, int pattern) override;
  void configuration_selected() override;
  void fonts_to_panels() override;
  void check_menu_item(int id, bool checked) override;

  // Menus and the confirmation dialogs (main_window_menus.cpp).
  void build_menus();
  void on_menu(wxCommandEvent &event);
  void run_menu_item(const vesk_menu_item &item);
  void verify_program_exit();
  void menu_file_save_and_quit();
  void verify_disconnect();
  void run_exit_step(const vesk_exit_step &step);
  void show_dialog(int dialog);
  // The dialogs that log off or disconnect make no sense offline.
  void hide_connection_dialogs();
  void save_logfile();
  // Saves the main display's scrollback to path, as plain text when plain_text is set, else as
  // HTML, and says in the main display whether it worked (main_window_log.cpp). True on success.
  bool save_log_to(const char *path, bool plain_text);
  void change_font(bool button_font);
  // The popup manager's menu as it now stands replaces the "&Popups" menu's items.
  void fill_popups_menu(const std::vector<vesk_popup_menu_item> &items);
  vesk_menu_bar menus;
  vesk_confirm_dialog *dialogs[vesk_dialog_count] = {};
  void status_bar_changed(int on) override;
  void sky_bar_changed(int on) override;
  void vital_bars_changed(int hpbar, int exp, int enemy_hpbar) override;
  void group_display_changed(int mode) override;

  // Sound (main_window_sound.cpp): the settings' audio switch, and the audio start of the
  // window's construction.
  bool start_audio() override;
  // On the tick: what the sound pack's updater thread has to tell the player.
  void sound_pack_notices();
  void stop_audio() override;
  void open_audio_output();

private:
  void repaint_handler(wxPaintEvent &event);
  void on_mouse(wxMouseEvent &event);
  // The 20 ms tick; true when it did something (see vesk_tick_timer).
  bool OnTimer();
  void on_close(wxCloseEvent &event);
  void OnResize(wxSizeEvent &event);
  void on_focus(wxFocusEvent &event);
  void shutdown_now();

  // vesk_stream_listener
  void on_chunk_begin() override;
  void on_text(const char *text, int length) override { show_text_output(text, length); }
  void on_tagged_item(const char *name, const char *data, int length) override { process_tagged_data(name, data, length); }
  void on_bell() override;
  void on_echo(bool echo_on) override { input_secret_mode(!echo_on); }
  void on_chunk_end() override;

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

public:
  // Layout values: the settings the layout reads (their defaults until the settings arrive),
  // the last non-zero client size, the background and the clickable web address.
  vesk_layout_settings layout_settings;
  int background_style = 3;
  int saved_width = 0, saved_height = 0;
  vesk_background background;
  // The window's picture is drawn a band of rows at a time: the panels cover most of it, so a
  // window-sized picture and its screen copy would be kept for the little that shows.
  static const int window_band_rows = 64;
  vesk_bitmap window_band{0, 0};
  vesk_screen_blitter window_blitter;
  vesk_rect web_link;

private:
  class vesk_font *link_font = nullptr;
  char pending_url[1024];
  int pending_url_flag = 0;
  // Browsers started and not yet ended; each is reaped by its own pid (a list: never copied).
  std::list<browser_launch> browsers;

  vesk_tick_timer tick_timer{[this] { return OnTimer(); }};
  bool tick_busy = false;
  wxTimer ping_timer;
  wxTimer save_timer;
  int partial_line_ticks = 0;
};

// The settings' host while the system settings load at start-up, before the main window exists:
// a fresh configuration takes the program's real fonts and the loaded one's font is applied.
class vesk_startup_settings_host : public vesk_config_host {
public:
  void get_text_font(std::string &description, int &point_size) override;
  void get_button_font(std::string &description, int &point_size) override;
  void apply_text_font(const char *description, int point_size) override;
};

// The process-wide main window, set during its construction.
extern vesk_mw *vesk_main_window;
