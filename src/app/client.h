// vesk_client: the program without its windows. It owns the game connection and the stream
// parser, runs the player's commands (the client's own "//" ones included), writes the client's
// messages into the main display's text, reads the tags that are not a panel's, keeps the session
// log and the speech going, and does the 20 ms tick's work. The main window derives from it and
// answers the few calls below that need the windows.
#pragma once

#include "app/incoming_speech.h"
#include "app/session_recorder.h"
#include "net/connection.h"
#include "net/connection_state.h"
#include "net/ping_watch.h"
#include "net/stream_parser.h"
#include "support/browser.h"
#include "support/fixed_text.h"

#include <cstdint>
#include <list>

class vesk_ansi_interpreter;
class vesk_text_buffer;

// The launcher's version, given on the command line, for the version screen.
extern char vesk_launcher_version[257];

class vesk_client : public vesk_connection_events {
public:

  // The main display's text: set once the panels exist, before the first tick.
  void show_main_display(vesk_ansi_interpreter &interpreter, vesk_text_buffer &text);

  // The connection manager.
  void socket_connect(int port);
  void socket_handler();
  void send_command(const char *text, int echo);
  void send_line(const char *text) { connection.send_line(text); }
  void handle_disconnect(const char *reason);
  void ping_step();
  void process_socket_data(const char *data, int count);
  void process_tagged_data(const char *name, const char *data, int length);

  // Local text and shutdown.
  void queue_local_message(const char *text);
  // A link clicked in the text: opened by the next tick (a second one before it replaces it).
  void open_url(const char *url);
  // Starts the browser without waiting; the outcome is looked at on later ticks.
  void launch_browser_or_explain(const char *url, const char *success_line);
  void reset_output_state();
  void show_local_text(const char *text);
  void system_shutdown_handler();

  // The periodic save of every setting; a failure is told once until a save works again.
  void save_settings();
  bool settings_save_failed = false;

  // The client's own commands: true when text was one (then it has run).
  bool run_client_command(const char *text);
  void echo_command(const char *text);
  void show_command_list();
  void show_keyboard_help();
  void show_version_text();
  // Basic Commands (0) and More Commands (1): the server's help while playing.
  void show_ingame_help(int more_commands);

  vesk_session_recorder session_recorder;
  vesk_incoming_speech speech;
  vesk_connection connection;
  vesk_stream_parser parser;
  int connection_state = offline;
  int exit_countdown = 0;
  int settings_changed = 0;
  int64_t ping_sent_time = 0;
  vesk_ping_watch ping_watch;
  long login_time = 0;
  long last_command_time = 0;

  // vesk_connection_events
  void received(const char *data, int count) override;
  void disconnected(const char *reason) override;
  void connected() override;

protected:
  // The tick's work; true when it (or what arrived since the last tick) did something that may
  // show, hide, move or end a window.
  bool tick_work();
  bool tick_busy = false;

  // ---- what the windows answer ----
  // The main display shows its text again.
  virtual void refresh_main() = 0;
  virtual void relayout() = 0;
  // The stream's listener: the window routes the stream to its panels.
  virtual vesk_stream_listener &stream_listener() = 0;
  // The connection starts, is open, is up for a character (name, or empty when the tag had none), ends.
  virtual void windows_connecting() = 0;
  virtual void windows_connected() = 0;
  virtual void windows_logged_in(const char *name) = 0;
  virtual void windows_connection_ended() = 0;
  // A tag the panels own: false when no panel took it.
  virtual bool tag_to_panels(int handler, const char *name, int number, const char *data, int length) = 0;
  virtual void color_flash(const char *text) = 0;
  virtual void ping_sample(int milliseconds) = 0;
  // Whether the input line hides what is typed (a password).
  virtual bool secret_mode() = 0;
  // The panels' and the window's places go to the settings before they are saved.
  virtual void keep_window_state() = 0;
  // The exit's last step: the window goes.
  virtual void shutdown_now() = 0;
  // What some of the client's commands reach.
  virtual void list_history() = 0;
  virtual void clear_channels() = 0;
  virtual void certificate_command(const char *argument) = 0;
  // Around the echo of a command: a screen reader announcing arrived text skips it.
  virtual int64_t echo_mark() { return -1; }
  virtual void echo_done(int64_t mark) { (void)mark; }

  vesk_ansi_interpreter *main_out = nullptr;
  vesk_text_buffer *main_text = nullptr;

private:
  struct browser_launch {
    vesk_browser_launch launch;
    vesk_fixed_text success_line;
  };
  void finish_browser_launch(const browser_launch &done);
  void tag_login(const char *data);
  void tag_event(const char *data);

  vesk_fixed_text pending_message;
  int pending_message_flag = 0;
  char pending_url[1024] = {};
  int pending_url_flag = 0;
  // Browsers started and not yet ended; each is reaped by its own pid (a list: never copied).
  std::list<browser_launch> browsers;
  int partial_line_ticks = 0;
};
