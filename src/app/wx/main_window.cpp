// The main window: construction, the tick, the connection manager's window side, local text and
// the orderly exit.
#include "app/wx/main_window.h"

#include "app/settings_status.h"
#include "config/settings.h"
#include "drawing/wx/wx_font.h"
#include "input/wx/line_edit.h"
#include "net/client_commands.h"
#include "sound/mixer.h"
#include "sound/soundpack_updater.h"
#include "support/clock.h"
#include "support/config_directory.h"
#include "support/log.h"
#include "support/words.h"
#include "text/wx/ansi_display.h"
#include "ui/wx/pictures.h"
#include "update/web_links.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <unistd.h>
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dialog.h>
#include <wx/utils.h>

vesk_mw *vesk_main_window = nullptr;

namespace {
const int bright = 1, normal = 0;
const int yellow = 0x33, white = 0x37;
} // namespace

vesk_mw::vesk_mw(const wxString &title, const wxPoint &position, const wxSize &size)
    : wxFrame(nullptr, wxID_ANY, title, position, size, wxDEFAULT_FRAME_STYLE, "vesk frame " + title),
      ping_timer(this, timer_ping), save_timer(this, timer_save) {
  delayed_initialization();
}

namespace {
bool orderly_exit_started = false;

// The forced exit outlives the window: its tick timer dies with it, and a top-level window left
// open (a popup, the map frame) would keep the event loop, and so the process, alive.
class forced_exit_timer : public wxTimer {
public:
  void Notify() override {
    if (vesk_debug_level > 1)
      format_message("vesk_mw::shutdown - exit forced.\n");
    _exit(0);
  }
};
} // namespace

vesk_mw::~vesk_mw() {
  // Once the window is gone the event loop ends at once unless another top-level window keeps it
  // running; then the next tick ends the process. The timer is never deleted: it has to fire
  // after everything else is gone, unless the process ended first.
  if (orderly_exit_started)
    (new forced_exit_timer)->StartOnce(20);
  vesk_config::set_host(nullptr);
  if (vesk_keyboard_home_window == this)
    vesk_keyboard_home_window = nullptr;
  tick_timer.stop();
  ping_timer.Stop();
  save_timer.Stop();
  connection.close();
  if (vesk_main_window == this)
    vesk_main_window = nullptr;
}

void vesk_mw::delayed_initialization() {
  exit_countdown = 0;
  settings_changed = 0;
  pending_message.clear();
  pending_message_flag = 0;
  connection_state = offline;
  vesk_main_window = this;
  vesk_keyboard_home_window = this;
  vesk_config::set_host(&settings_host);

  panels.create();
  session_recorder.watch(panels.main_display->interpreter);
  menu_actions.build();

  SetBackgroundColour(*wxBLACK);
  panels.input_window->SetFocus();

  Bind(wxEVT_TIMER, [this](wxTimerEvent &) { ping_step(); }, timer_ping);
  Bind(wxEVT_TIMER, [this](wxTimerEvent &) { save_settings(); }, timer_save);
  Bind(wxEVT_CLOSE_WINDOW, &vesk_mw::on_close, this);
  Bind(wxEVT_SIZE, &vesk_mw::OnResize, this);
  Bind(wxEVT_PAINT, &vesk_mw::repaint_handler, this);
  for (const wxEventTypeTag<wxMouseEvent> &type :
       {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP,
        wxEVT_MOTION, wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW, wxEVT_MOUSEWHEEL})
    Bind(type, &vesk_mw::on_mouse, this);
  Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent &) { panels.input_window->SetFocus(); });
  Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent &) {});
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  panels.place_automap();
  layout_windows();
  Refresh(false);

  constructed = 1;
  tick_timer.start(20);
  ping_timer.Start(15000);
  save_timer.Start(300000);
  open_audio_output();
}

void vesk_mw::layout_windows() {
  wxSize client = GetClientSize();
  vesk_layout_input in;
  in.client_width = client.GetWidth();
  in.client_height = client.GetHeight();
  in.saved_width = saved_width;
  in.saved_height = saved_height;
  in.connection_state = connection_state;
  vesk_read_layout_settings(layout_settings, background_style);
  in.settings = layout_settings;
  panels.fill_layout_input(in);
  apply_minimum_size(in);
  vesk_layout out = vesk_compute_layout(in);
  background.build_background(out.width, out.height, background_style, nullptr, 0);
  panels.place(out);
}

void vesk_mw::fonts_to_panels() {
  if (!vesk_main_text_font)
    return;
  panels.fonts_changed();
  relayout();
}

void vesk_mw::OnResize(wxSizeEvent &event) {
  event.Skip();
  if (!constructed) {
    if (vesk_debug_level > 1)
      format_message("vesk_mw::OnResize() - windows bug triggered, constructor not yet finished.  Ignoring.\n");
    return;
  }
  wxSize client = GetClientSize();
  if (client.GetWidth() == saved_width && client.GetHeight() == saved_height) {
    if (vesk_debug_level > 1)
      format_message("vesk_mw::OnResize() - ignoring double resize.\n");
    return;
  }
  if (client.GetWidth() > 0 && client.GetHeight() > 0) {
    saved_width = client.GetWidth();
    saved_height = client.GetHeight();
  }
  layout_windows();
  Refresh(false);
}

void vesk_mw::repaint_handler(wxPaintEvent &) {
  wxSize client = GetClientSize();
  if (!link_font) {
    link_font = new vesk_font;
    link_font->create(9, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, true, wxEmptyString);
  }
  const vesk_bitmap *logo = vesk_pictures[vesk_picture_logo];
  int tw = 0, th = 0;
  window_band.GetTextExtent(*link_font, vesk_web_address_text, &tw, &th);
  vesk_logo_placement place =
      vesk_place_logo(layout_settings.current_layout, client.GetWidth(), client.GetHeight(), logo ? logo->width() : 192,
                      logo ? logo->height() : 43, tw, th);
  if (background.exists())
    web_link = place.link;
  vesk_paint_uncovered_bands(this, client.GetHeight(), window_band_rows, 0, window_band, window_blitter, [&](int top) {
    return vesk_compose_window_band(window_band, background, logo, link_font, vesk_web_address_text, place,
                                    client.GetWidth(), top, window_band_rows) != 0;
  });
}

void vesk_mw::on_mouse(wxMouseEvent &event) {
  event.Skip();
  if (event.LeftDown() && web_link.contains(event.GetX(), event.GetY())) {
    vesk_fixed_text url;
    vesk_web_url("/?qv", false, url);
    launch_browser_or_explain(url.c_str(), "\nOpening the main Quorveth web page in your browser...");
  }
}

void vesk_mw::take_keyboard() {
  panels.input_window->SetFocus();
  focus_return = 1;
}

bool vesk_mw::OnTimer() {
  if (!constructed) {
    if (vesk_debug_level > 1)
      format_message("vesk_mw::OnTimer() - constructor not finished?\n");
    return false;
  }
  // Busy: anything below that may show, hide, move or end a window. Animation steps only redraw,
  // which needs no idle pass, and the map's resting step does nothing at all.
  tick_busy = focus_return || !connection.first_connect_done || (connection_state == playing && settings_changed) ||
              pending_message_flag || pending_url_flag || !browsers.empty() ||
              panels.main_display->interpreter.has_partial_line() || exit_countdown > 0;
  if (focus_return) {
    panels.input_window->SetFocus();
    focus_return = 0;
  }
  socket_handler();
  run_animations(20);
  vesk_fixed_text log_failure;
  if (session_recorder.tick(vesk_gettimeofday_useconds(), log_failure))
    queue_local_message(log_failure.c_str());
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
  if (pending_message_flag) {
    reset_output_state();
    panels.main_display->output_text(pending_message.c_str());
    panels.main_display->refresh_all();
    pending_message.clear();
    pending_message_flag = 0;
  }
  if (pending_url_flag) {
    pending_url_flag = 0;
    launch_browser_or_explain(pending_url, nullptr);
  }
  for (auto it = browsers.begin(); it != browsers.end();) {
    if (vesk_browser_poll(&it->launch) == VESK_BROWSER_RUNNING) {
      ++it;
      continue;
    }
    finish_browser_launch(*it);
    it = browsers.erase(it);
  }
  if (panels.main_display->interpreter.has_partial_line()) {
    if (++partial_line_ticks >= 3) {
      panels.main_display->interpreter.flush_partial_line();
      partial_line_ticks = 0;
    }
  } else {
    partial_line_ticks = 0;
  }
  // The tick stops with the orderly exit; the forced exit is armed when the window goes.
  if (exit_countdown > 0) {
    exit_countdown--;
    if (exit_countdown == 1) {
      if (vesk_debug_level > 1)
        format_message("vesk_mw::shutdown - requested exit\n");
      shutdown_now();
    }
  }
  return tick_busy;
}

void vesk_mw::open_audio_output() {
  if (!vesk_config::GetSystemAudio() || ::start_audio())
    return;
  // Without a sound card the client plays silently; the log says so, no dialog does.
  if (vesk_debug_level > 1)
    format_message("Warning in vesk_mw::delayed_initialization() - unable to open audio path.  Disabling in config.\n");
  vesk_config::system_audio_enable = 0;
  menu_actions.menus.check(34, false);
}

void vesk_mw::save_settings() {
  panels.save();
  remember_window_place();
  bool saved = vesk_config::save_system_config_file() != 0;
  if (!saved && !settings_save_failed) {
    vesk_fixed_text message("\nYour settings could not be saved in '");
    message.append(vesk_client_get_config_directory());
    message.append("' (a full disk, or a folder that cannot be written to?). Changes made now are lost when you "
                   "quit unless a later save works.\n");
    queue_local_message(message.c_str());
  }
  settings_save_failed = !saved;
}

void vesk_mw::shutdown_now() {
  session_recorder.exit();
  release_audio();
  panels.close_popups();
  remember_window_place();
  vesk_config::save_system_config_file();
  tick_timer.stop();
  ping_timer.Stop();
  save_timer.Stop();
  orderly_exit_started = true;
  Destroy();
}

void vesk_mw::system_shutdown_handler() {
  if (vesk_debug_level > 1)
    format_message("vesk_mw system_shutdown_handler.\n");
  exit_countdown = 10;
}

void vesk_mw::on_close(wxCloseEvent &event) {
  if (exit_countdown != 1 && event.CanVeto()) {
    event.Veto();
    menu_actions.verify_program_exit();
    return;
  }
  shutdown_now();
}

// ---- connection manager, window side ----

void vesk_mw::socket_connect(int port) {
  panels.connecting();
  reset_output_state();
  show_local_text("\n");
  show_local_text("Connecting to server...\n");
  panels.main_display->refresh_all();
  // The hello line carries the first 32 characters of the uuid.
  char client_id[33];
  std::snprintf(client_id, sizeof client_id, "%.32s", vesk_system_settings.uuid);
  // The lookup, the connect and the handshake go on in the ticks: the window never waits.
  connection.start_connect(port, client_id);
}

void vesk_mw::connected() {
  tick_busy = true;
  parser.reset();
  panels.connected();
}

void vesk_mw::socket_handler() {
  if (!connection.first_connect_done) {
    connection.first_connect_done = true;
    socket_connect(0);
  }
  connection.poll(*this);
}

void vesk_mw::handle_disconnect(const char *reason) {
  connection.close();
  ping_watch.reset();
  parser.reset();
  connection_state = offline;
  menu_actions.hide_connection_dialogs();
  panels.connection_ended();
  SetTitle("Quorveth");
  vesk_ansi_display *d = panels.main_display;
  d->set_color(normal, white);
  d->output_text("\n");
  d->output_text("\n");
  d->output_text(reason);
  d->output_text("\n");
  d->output_text("\n");
  d->output_text("To log in again, type '");
  d->set_color(bright, yellow);
  d->output_text("connect");
  d->set_color(normal, white);
  d->output_text("' or use the ");
  d->set_color(bright, yellow);
  d->output_text("File / Connect");
  d->set_color(normal, white);
  d->output_text(" menu option.\n");
  d->output_text("\n");
  d->refresh_all();
  session_recorder.connection_ended();
  layout_windows();
  Refresh(false);
}

void vesk_mw::ping_step() {
  if (connection_state != playing)
    return;
  int64_t now = vesk_gettimeofday_useconds();
  if (ping_watch.silence_to_report(now))
    queue_local_message("\nThe server has not answered for a minute. The connection is still open: wait for it, or "
                        "use File / Disconnect.\n");
  send_line("qvping");
  ping_sent_time = now;
  ping_watch.sent(now);
}

void vesk_mw::send_command(const char *text, int echo) {
  if (!text)
    return;
  last_command_time = (long)time(nullptr);
  // The echo comes first, so that the client's own commands are echoed too.
  if (echo == 1 && !panels.secret && vesk_config::get_local_echo())
    commands.echo_command(text);
  if (commands.run(text))
    return;
  if (connection.is_connected()) {
    send_line(text);
    return;
  }
  vesk_offline_match offline = vesk_match_offline_word(text);
  if (offline.action == vesk_offline_connect)
    socket_connect(offline.port);
  else if (offline.action == vesk_offline_quit)
    system_shutdown_handler();
}

// ---- local text ----

void vesk_mw::queue_local_message(const char *text) {
  pending_message.append(text ? text : "(null)");
  pending_message_flag = 1;
}

void vesk_mw::open_url(const char *url) {
  safe_strcpy(pending_url, url ? url : "", (int)sizeof pending_url);
  if (vesk_debug_level > 1)
    format_message("open_url() - '%s'.\n", pending_url);
  pending_url_flag = 1;
}

void vesk_mw::launch_browser_or_explain(const char *url, const char *success_line) {
  browsers.emplace_back();
  browser_launch &started = browsers.back();
  started.success_line.set(success_line ? success_line : "");
  vesk_browser_launch_async(url, &started.launch);
  if (started.launch.pid <= 0) {
    finish_browser_launch(started);
    browsers.pop_back();
  }
}

void vesk_mw::finish_browser_launch(const browser_launch &done) {
  if (done.launch.outcome == VESK_BROWSER_LAUNCHED) {
    if (done.success_line.length > 0) {
      reset_output_state();
      show_local_text("\n");
      show_local_text(done.success_line.c_str());
      show_local_text("\n");
      panels.main_display->refresh_all();
    }
  } else {
    vesk_fixed_text message("\n\nSorry, but I can't seem invoke the FireFox browser.  This is the only browser I currently "
                            "trust.\nYou can try to get to the link manually by going to:\n\n");
    message.append(done.launch.url.c_str());
    message.append("\n\n");
    queue_local_message(message.c_str());
  }
}

void vesk_mw::reset_output_state() {
  panels.main_display->text.follow_if_not();
  panels.main_display->reset_attributes();
  panels.main_display->output_text("\n");
  parser.reset();
}

void vesk_mw::show_local_text(const char *text) { panels.main_display->output_text(text); }

// ---- the stream ----

void vesk_mw::on_chunk_begin() { panels.main_display->interpreter.text_received = false; }

void vesk_mw::on_bell() { wxBell(); }
