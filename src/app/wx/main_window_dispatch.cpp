// The main window's tagged-data dispatcher: looks each tag up in the tag table, handles log-in,
// events, the uuid and sounds itself, and hands every other tag to the panel set.
#include "app/wx/main_window.h"

#include "config/settings.h"
#include "drawing/wx/wx_text.h"
#include "net/tag_dispatch.h"
#include "sound/soundpack.h"
#include "support/clock.h"
#include "support/log.h"

#include <ctime>

void vesk_mw::process_tagged_data(const char *name, const char *data, int length) {
  // A null payload becomes an empty one, so every handler gets a string.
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
    // Sound tags are dropped when system audio is off.
    if (vesk_config::GetSystemAudio())
      vesk_soundpack::parse_audio_tag(data);
    return;
  default:
    // Any tag the panels do not take falls through to the warning.
    if (panels.tag(match.handler, name, match.number, data, length))
      return;
    break;
  }
  // The limiter is static, so the warnings are limited across all calls; tag_event keeps its own.
  static vesk_log_rate_limit repeats;
  if (vesk_debug_level > 1 && repeats.allow())
    format_message("Warning in vesk_mw::process_tagged_data(), no handler for tag '%s'.\n", name ? name : "(null)");
}

void vesk_mw::tag_login(const char *data) {
  vesk_fixed_text name;
  // The title, configuration and recorder change only when a name is parsed; the rest of the
  // log-in runs either way.
  if (vesk_login_name(data, name)) {
    SetTitle(wxString("Quorveth - Player ") + vesk_text_from_server(name.c_str()));
    vesk_config::select_config(name.c_str());
    session_recorder.logged_in(name.c_str());
  }
  login_time = (long)time(nullptr);
  connection_state = playing;
  panels.logged_in();
  layout_windows();
  Refresh(false);
  // Marks the display settings as pending; send_settings_status clears the mark when it sends
  // them.
  settings_changed = 1;
}

void vesk_mw::tag_event(const char *data) {
  vesk_event_match event = vesk_classify_event(data);
  switch (event.kind) {
  case vesk_event_colorflash:
    if (vesk_config::get_colorflash_enable())
      panels.color_flash(event.rest);
    return;
  case vesk_event_qvpong:
    // An answer to no ping would give a meaningless sample.
    if (ping_sent_time > 0)
      panels.ping_sample(vesk_ping_milliseconds(vesk_gettimeofday_useconds(), ping_sent_time));
    if (ping_watch.answered())
      queue_local_message("\nThe server answers again.\n");
    return;
  case vesk_event_newcreate:
    // These events only change the connection state.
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
