// The program without its windows: the connection manager, the client's messages and commands,
// the tags that are not a panel's, and the tick's work.
#include "app/client.h"

#include "app/client_screens.h"
#include "app/settings_status.h"
#include "config/settings.h"
#include "net/client_commands.h"
#include "net/tag_dispatch.h"
#include "sound/soundpack.h"
#include "sound/soundpack_updater.h"
#include "support/clock.h"
#include "support/config_directory.h"
#include "support/log.h"
#include "support/random.h"
#include "support/words.h"
#include "text/ansi_interpreter.h"
#include "text/text_buffer.h"
#include "ui/animation.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

// Holds up to 256 characters and a terminator. show_version_text passes it to
// vesk_write_version_text, which leaves out the launcher line when its first byte is zero.
char vesk_launcher_version[257];

namespace {
// These go to set_color as its two arguments, intensity first and then colour. handle_disconnect
// and echo_command use them to pick out words from the default colour.
const int bright = 1, normal = 0;
const int yellow = 0x33, white = 0x37;
// Starts with a newline so the dashes get a line of their own below the echoed command's closing
// "<".
const char *const dashed_line = "\n-------------------------------------------------------------------------";
} // namespace

// tick_work, handle_disconnect, echo_command and reset_output_state all dereference main_out and
// main_text without a null check, so both must be set before any of them runs. The session
// recorder is handed the same interpreter so it sees what the display shows.
void vesk_client::show_main_display(vesk_ansi_interpreter &interpreter, vesk_text_buffer &text) {
  main_out = &interpreter;
  main_text = &text;
  session_recorder.watch(interpreter);
}

// The result is latched in tick_busy. The expression below reads the state on entry, before this
// tick clears the pending flags. The connection callbacks that poll fires during socket_handler
// set tick_busy too, so data that arrives during this tick also makes the return true.
bool vesk_client::tick_work() {
  // Busy: anything below that may show, hide, move or end a window. Animation steps only redraw,
  // which needs no idle pass, and the map's resting step does nothing at all.
  tick_busy = tick_busy || !connection.first_connect_done || (connection_state == playing && settings_changed) ||
                    pending_message_flag || pending_url_flag || !browsers.empty() ||
                    main_out->has_partial_line() || exit_countdown > 0;
  socket_handler();
  run_animations(20);
  vesk_fixed_text log_failure;
  // A recorder failure goes through the pending message, not straight to the display. It is still
  // written on this tick, because the pending message is handled further down, after every source
  // that can queue one.
  if (session_recorder.tick(vesk_gettimeofday_useconds(), log_failure))
    queue_local_message(log_failure.c_str());
  // tag_login sets settings_changed, so the status line goes out on the tick after login. The flag
  // is cleared before sending, and echo 0 keeps the line out of the display.
  if (connection_state == playing && settings_changed) {
    settings_changed = 0;
    vesk_fixed_text line;
    vesk_settings_status_line(line);
    send_command(line.c_str(), 0);
  }
  // What the sound pack's updater thread has to tell the player.
  std::string notice;
  if (vesk_soundpack_take_notice(notice))
    queue_local_message(notice.c_str());
  speech.tick([this](const char *text) { queue_local_message(text); });
  // reset_output_state first, so the message starts on a fresh line in default attributes with the
  // view following the end. Everything queued since the last pass, this tick's notices included,
  // is written as one block.
  if (pending_message_flag) {
    reset_output_state();
    main_out->output_text(pending_message.c_str());
    refresh_main();
    pending_message.clear();
    pending_message_flag = 0;
  }
  if (pending_url_flag) {
    pending_url_flag = 0;
    // Only one URL waits at a time. open_url overwrites pending_url, so a second click before this
    // tick reaches here replaces the first.
    launch_browser_or_explain(pending_url, nullptr);
  }
  // Each still-running launch is polled once per tick. A launch that has ended is reported and
  // then erased, and erase returns the next element, so the loop goes on without skipping one.
  for (auto it = browsers.begin(); it != browsers.end();) {
    if (vesk_browser_poll(&it->launch) == VESK_BROWSER_RUNNING) {
      ++it;
      continue;
    }
    finish_browser_launch(*it);
    it = browsers.erase(it);
  }
  // A partial line is flushed on the third consecutive tick that finds one. Example: it appears on
  // tick 1, the counter reads 1, 2, 3, and it is flushed on tick 3. Any tick without a partial
  // line starts the count again.
  if (main_out->has_partial_line()) {
    if (++partial_line_ticks >= 3) {
      main_out->flush_partial_line();
      partial_line_ticks = 0;
    }
  } else {
    partial_line_ticks = 0;
  }
  // The tick stops with the orderly exit; the forced exit is armed when the window goes.
  if (exit_countdown > 0) {
    // system_shutdown_handler sets 10. Each tick takes one off, and shutdown_now runs when the
    // value reaches 1, on the ninth tick after the request. Every tick while the value is above
    // zero also counts as busy.
    exit_countdown--;
    if (exit_countdown == 1) {
      if (vesk_debug_level > 1)
        format_message("vesk_mw::shutdown - requested exit\n");
      shutdown_now();
    }
  }
  return tick_busy;
}

void vesk_client::save_settings() {
  // The window's and panels' places are stored first, so the save writes them too.
  keep_window_state();
  bool saved = vesk_config::save_system_config_file() != 0;
  // settings_save_failed holds the last save's outcome, so the message appears only when a save
  // fails after one that worked. Example: fail, fail, work, fail shows it on the first and the
  // fourth.
  if (!saved && !settings_save_failed) {
    vesk_fixed_text message("\nYour settings could not be saved in '");
    message.append(vesk_client_get_config_directory());
    message.append("' (a full disk, or a folder that cannot be written to?). Changes made now are lost when you "
                   "quit unless a later save works.\n");
    queue_local_message(message.c_str());
  }
  settings_save_failed = !saved;
}

void vesk_client::system_shutdown_handler() {
  if (vesk_debug_level > 1)
    format_message("vesk_mw system_shutdown_handler.\n");
  // No exit happens here; tick_work carries it out later. A second call sets the countdown back to
  // 10.
  exit_countdown = 10;
}

// ---- connection manager ----

void vesk_client::socket_connect(int port) {
  windows_connecting();
  reset_output_state();
  show_local_text("\n");
  show_local_text("Connecting to server...\n");
  refresh_main();
  // The hello line carries the first 32 characters of the uuid.
  char client_id[33];
  // %.32s copies at most 32 characters, and the 33rd byte holds the terminator. A shorter uuid is
  // copied whole.
  std::snprintf(client_id, sizeof client_id, "%.32s", vesk_system_settings.uuid);
  // The lookup, the connect and the handshake go on in the ticks: the window never waits.
  connection.start_connect(port, client_id);
}

void vesk_client::socket_handler() {
  // The flag is set before connecting, so the automatic first connect runs only once. Port 0 goes
  // to start_connect as it is.
  if (!connection.first_connect_done) {
    connection.first_connect_done = true;
    socket_connect(0);
  }
  // Passing *this lets the poll call received, disconnected or connected, each of which marks the
  // tick busy.
  connection.poll(*this);
}

void vesk_client::received(const char *data, int count) {
  tick_busy = true;
  process_socket_data(data, count);
}

void vesk_client::disconnected(const char *reason) {
  tick_busy = true;
  handle_disconnect(reason);
}

void vesk_client::connected() {
  tick_busy = true;
  // A new connection starts the parser from an empty state, so nothing half-parsed from an earlier
  // stream carries over.
  parser.reset();
  windows_connected();
}

void vesk_client::process_socket_data(const char *data, int count) {
  parser.process_socket_data(data, count, stream_listener());
}

void vesk_client::handle_disconnect(const char *reason) {
  // Order: the socket, the ping watch and the parser are reset and the state set to offline before
  // the windows hear of it. The notice is then written straight to the display rather than queued,
  // so it shows at once.
  connection.close();
  ping_watch.reset();
  parser.reset();
  connection_state = offline;
  windows_connection_ended();
  vesk_ansi_interpreter &d = *main_out;
  d.set_color(normal, white);
  d.output_text("\n");
  d.output_text("\n");
  d.output_text(reason);
  d.output_text("\n");
  d.output_text("\n");
  d.output_text("To log in again, type '");
  d.set_color(bright, yellow);
  d.output_text("connect");
  d.set_color(normal, white);
  d.output_text("' or use the ");
  d.set_color(bright, yellow);
  d.output_text("File / Connect");
  d.set_color(normal, white);
  d.output_text(" menu option.\n");
  d.output_text("\n");
  refresh_main();
  session_recorder.connection_ended();
  relayout();
}

void vesk_client::ping_step() {
  if (connection_state != playing)
    return;
  int64_t now = vesk_gettimeofday_useconds();
  // Silence is checked against the previous ping before a new one goes out. The send time is
  // stored for tag_event to measure the answer.
  if (ping_watch.silence_to_report(now))
    queue_local_message("\nThe server has not answered for a minute. The connection is still open: wait for it, or "
                        "use File / Disconnect.\n");
  send_line("qvping");
  ping_sent_time = now;
  ping_watch.sent(now);
}

void vesk_client::send_command(const char *text, int echo) {
  if (!text)
    return;
  // Set for every non-null text, including client commands and offline words that go nowhere.
  last_command_time = (long)time(nullptr);
  // The echo comes first, so that the client's own commands are echoed too.
  if (echo == 1 && !secret_mode() && vesk_config::get_local_echo())
    echo_command(text);
  // The echo, when there is one, has already happened above. A client command never reaches the
  // server, and while connected anything else is sent as it is.
  if (run_client_command(text))
    return;
  if (connection.is_connected()) {
    send_line(text);
    return;
  }
  // While offline, only the connect and quit words do anything. Any other text is dropped without
  // a message.
  vesk_offline_match offline = vesk_match_offline_word(text);
  if (offline.action == vesk_offline_connect)
    socket_connect(offline.port);
  else if (offline.action == vesk_offline_quit)
    system_shutdown_handler();
}

// ---- local text ----

void vesk_client::queue_local_message(const char *text) {
  // Messages pile up until the next tick writes them, and a null text shows as "(null)".
  pending_message.append(text ? text : "(null)");
  pending_message_flag = 1;
}

void vesk_client::open_url(const char *url) {
  // A null url is stored as the empty string.
  safe_strcpy(pending_url, url ? url : "", (int)sizeof pending_url);
  if (vesk_debug_level > 1)
    format_message("open_url() - '%s'.\n", pending_url);
  pending_url_flag = 1;
}

void vesk_client::launch_browser_or_explain(const char *url, const char *success_line) {
  // The entry is added before the launch so the launch writes into the entry that stays in the
  // list. A pid of zero or less means no process to wait for: the outcome is reported now and the
  // entry removed. Otherwise tick_work polls it.
  browsers.emplace_back();
  browser_launch &started = browsers.back();
  started.success_line.set(success_line ? success_line : "");
  vesk_browser_launch_async(url, &started.launch);
  if (started.launch.pid <= 0) {
    finish_browser_launch(started);
    browsers.pop_back();
  }
}

void vesk_client::finish_browser_launch(const browser_launch &done) {
  // The success line is shown only when one was given; an empty one leaves a successful launch
  // silent. A failure is queued, so it appears on the next pass of tick_work together with the
  // address to try by hand.
  if (done.launch.outcome == VESK_BROWSER_LAUNCHED) {
    if (done.success_line.length > 0) {
      reset_output_state();
      show_local_text("\n");
      show_local_text(done.success_line.c_str());
      show_local_text("\n");
      refresh_main();
    }
  } else {
    vesk_fixed_text message("\n\nSorry, but I can't seem invoke the FireFox browser.  This is the only browser I currently "
                            "trust.\nYou can try to get to the link manually by going to:\n\n");
    message.append(done.launch.url.c_str());
    message.append("\n\n");
    queue_local_message(message.c_str());
  }
}

void vesk_client::reset_output_state() {
  // Besides returning the view to the end and writing a newline, the stream parser is reset too.
  main_text->follow_if_not();
  main_out->reset_attributes();
  main_out->output_text("\n");
  parser.reset();
}

void vesk_client::show_local_text(const char *text) { main_out->output_text(text); }

// ---- tags ----

void vesk_client::process_tagged_data(const char *name, const char *data, int length) {
  // Handlers never see a null data pointer: a missing payload becomes an empty one with length 0.
  if (!data) {
    data = "";
    length = 0;
  }
  vesk_tag_match match = vesk_find_tag_handler(name);
  switch (match.handler) {
  case vesk_tag_login:
    tag_login(data);
    return;
  case vesk_tag_event:
    tag_event(data);
    return;
  case vesk_tag_uuid:
    set_uuid(data);
    return;
  case vesk_tag_sound:
    // With system audio off the sound tag is consumed and ignored, not passed to the panels.
    if (vesk_config::GetSystemAudio())
      vesk_soundpack::parse_audio_tag(data);
    return;
  default:
    // Only a tag that no panel takes falls through to the warning below.
    if (tag_to_panels(match.handler, name, match.number, data, length))
      return;
    break;
  }
  // The limiter is static, so one instance is shared by every call to this function. It is
  // separate from the one in tag_event.
  static vesk_log_rate_limit repeats;
  if (vesk_debug_level > 1 && repeats.allow())
    format_message("Warning in vesk_mw::process_tagged_data(), no handler for tag '%s'.\n", name ? name : "(null)");
}

void vesk_client::tag_login(const char *data) {
  vesk_fixed_text name;
  // When the tag carries a name, that character's settings are selected and the session log is
  // told. Either way the state becomes playing and settings_changed makes the next tick send the
  // status line.
  const bool named = vesk_login_name(data, name);
  if (named) {
    vesk_config::select_config(name.c_str());
    session_recorder.logged_in(name.c_str());
  }
  login_time = (long)time(nullptr);
  connection_state = playing;
  windows_logged_in(named ? name.c_str() : "");
  settings_changed = 1;
}

void vesk_client::tag_event(const char *data) {
  vesk_event_match event = vesk_classify_event(data);
  switch (event.kind) {
  case vesk_event_colorflash:
    if (vesk_config::get_colorflash_enable())
      color_flash(event.rest);
    return;
  case vesk_event_qvpong:
    // An answer to no ping would give a meaningless sample.
    if (ping_sent_time > 0)
      ping_sample(vesk_ping_milliseconds(vesk_gettimeofday_useconds(), ping_sent_time));
    // The notice is queued only when ping_watch.answered() returns true.
    if (ping_watch.answered())
      queue_local_message("\nThe server answers again.\n");
    return;
  case vesk_event_newcreate:
    connection_state = creating;
    return;
  case vesk_event_logoff:
    connection_state = logging_off;
    return;
  case vesk_event_unhandled:
    break;
  }
  static vesk_log_rate_limit repeats;
  if (vesk_debug_level > 1 && repeats.allow())
    format_message("Warning in vesk_mw::process_tagged_data(), got unhandled event '%s'.\n", data);
}

// ---- the client's own commands ----

void vesk_client::echo_command(const char *text) {
  vesk_ansi_interpreter &d = *main_out;
  // The separator needs both the setting and a non-empty command. Example with it on and "look": a
  // blank line, a yellow ">", look, a yellow "<", then a bright white dashed line. echo_mark and
  // echo_done bracket the whole echo.
  bool separated = vesk_config::get_cmd_separator() && text[0];
  const int64_t mark = echo_mark();
  d.reset_attributes();
  d.output_text("\n");
  if (separated)
    d.output_text("\n");
  d.set_color(bright, yellow);
  d.output_text(">");
  d.reset_attributes();
  d.output_text(text);
  d.set_color(bright, yellow);
  d.output_text("<");
  if (separated) {
    d.set_color(bright, white);
    d.output_text(dashed_line);
  }
  d.reset_attributes();
  refresh_main();
  echo_done(mark);
}

bool vesk_client::run_client_command(const char *text) {
  // The matcher is told whether the player is in play, and only vesk_cmd_none returns false. Cases
  // that return early skip the refresh at the end. Those that break fall through to it.
  vesk_command_match match = vesk_match_client_command(text, connection_state == playing);
  const char *argument = match.argument;
  vesk_ansi_interpreter &out = *main_out;
  switch (match.command) {
  case vesk_cmd_none:
    return false;
  case vesk_cmd_commands:
    show_command_list();
    return true;
  case vesk_cmd_help:
    show_keyboard_help();
    return true;
  case vesk_cmd_version:
    show_version_text();
    return true;
  case vesk_cmd_break:
    send_line("\x03");
    // After sending the break the view goes back to following new text.
    main_text->follow_if_not();
    return true;
  case vesk_cmd_history:
    list_history();
    return true;
  case vesk_cmd_quit:
    system_shutdown_handler();
    return true;
  case vesk_cmd_disconnect:
    handle_disconnect("Disconnecting.");
    return true;
  case vesk_cmd_ping:
    ping_step();
    return true;
  case vesk_cmd_clear:
    out.clear();
    break;
  case vesk_cmd_chanclear:
    clear_channels();
    break;
  case vesk_cmd_echo:
    show_local_text("\n");
    if (argument)
      show_local_text(argument);
    break;
  case vesk_cmd_debuglevel:
    // Like every screen but the command list: no leftover server colour, and at the end.
    reset_output_state();
    vesk_debuglevel_command(out, argument);
    break;
  case vesk_cmd_debugfilename:
    reset_output_state();
    vesk_debugfilename_command(out, argument);
    break;
  case vesk_cmd_debugfill:
    out.debug_fill(vesk_main_random);
    break;
  case vesk_cmd_icons:
  case vesk_cmd_soundtest: {
    // Lets the player try the status icons and the sounds without the server.
    const char *payload = argument ? argument : "";
    // The argument goes through the same path as a tag from the server, so soundtest still needs
    // system audio on.
    process_tagged_data(match.command == vesk_cmd_icons ? "icons" : "sound", payload, (int)std::strlen(payload));
    break;
  }
  case vesk_cmd_certificate:
    certificate_command(argument);
    return true;
  }
  refresh_main();
  return true;
}

void vesk_client::show_command_list() {
  vesk_write_command_list(*main_out);
  refresh_main();
}

void vesk_client::show_keyboard_help() {
  reset_output_state();
  vesk_write_keyboard_help(*main_out, connection_state == playing);
  refresh_main();
}

void vesk_client::show_version_text() {
  reset_output_state();
  vesk_write_version_text(*main_out, vesk_launcher_version, vesk_client_get_config_directory());
  // The server's version arrives as ordinary text.
  if (connection.is_connected() && connection_state == playing)
    send_line("version");
  else
    show_local_text("\nUnable to retrieve server version.");
  // When playing and connected, the server's version comes back later as ordinary text. This
  // refresh shows only the local part.
  refresh_main();
}

void vesk_client::show_ingame_help(int more_commands) {
  bool connected = connection.is_connected();
  // In play the server's help is requested and nothing is written locally. Otherwise the local
  // notice says whether the player is logged out or not connected at all.
  if (connected && connection_state == playing) {
    send_line(more_commands ? "help me" : "help");
    return;
  }
  reset_output_state();
  vesk_write_ingame_help_unavailable(*main_out, connected);
  refresh_main();
}
