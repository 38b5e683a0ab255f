// The server identity check as the player meets it: notices in the main display, the dialog that
// decides a held connection, and "//certificate".
#include "app/wx/server_identity.h"

#include "app/server_identity_text.h"
#include "app/wx/identity_dialog.h"
#include "app/wx/main_window.h"
#include "support/log.h"
#include "text/wx/ansi_display.h"

namespace {

// Local text only: an empty notice leaves the display untouched; otherwise the attributes are
// reset before the text and the whole display is redrawn after it.
void show(vesk_mw *mw, const vesk_fixed_text &text) {
  if (!text.length)
    return;
  mw->panels.main_display->reset_attributes();
  mw->show_local_text(text.c_str());
  mw->panels.main_display->refresh_all();
}

} // namespace

void vesk_mw::server_checked(const vesk_trust_report &report) {
  tick_busy = true;
  server_identity.checked(report);
}

// Both notices are appended to one text and shown together, so a damaged-file notice always comes
// just before the trust notice of the same report.
void vesk_server_identity::checked(const vesk_trust_report &report) {
  const std::string path = mw->connection.known_servers_path();
  vesk_fixed_text text;
  // damage_told is never cleared here, so the damaged-file notice is shown at most once for the
  // life of this object, however many handshakes report damaged lines.
  if (!damage_told && report.damaged_lines > 0) {
    damage_told = true;
    vesk_damaged_known_servers_notice(report, path.c_str(), text);
  }
  vesk_trust_notice(report, path.c_str(), text);
  show(mw, text);
  // Only a changed key is held for the player's answer; every other outcome ends with the notice.
  if (report.outcome != vesk_trust_changed)
    return;
  // The dialog is made once and reused for later changes; its second callback lets it ask whether
  // the connection is still held.
  if (!dialog)
    dialog = new vesk_identity_dialog(
        mw, [this](int what) { chosen(what); }, [this] { return mw->connection.is_held(); });
  vesk_fixed_text message;
  vesk_identity_changed_message(report, message);
  dialog->ask(message.c_str());
}

void vesk_server_identity::chosen(int what) {
  // The keyboard goes back first, even when the hold has already ended and nothing else happens.
  static_cast<vesk_keyboard_home *>(mw)->take_keyboard();
  // The hold may have ended meanwhile (the server dropped, another connect began).
  if (!mw->connection.is_held())
    return;
  if (vesk_debug_level > 1)
    format_message("vesk_server_identity::chosen() - %s.\n",
                   what == trust_new_key ? "trust the new key" : what == connect_this_time ? "connect this time"
                                                                                            : "disconnect");
  if (what == disconnect) {
    mw->handle_disconnect(vesk_identity_refused_reason);
    return;
  }
  // The second argument is true only for trust_new_key, so "connect this time" continues without
  // recording the key.
  mw->connection.release_hold(*mw, what == trust_new_key);
  // file_failed is checked only after release_hold, because the new key is written during that
  // call.
  if (what == trust_new_key && mw->connection.last_trust().file_failed) {
    vesk_fixed_text text;
    text.appendf("\nThe new key could not be recorded in '%s'.\n", mw->connection.known_servers_path().c_str());
    show(mw, text);
  }
}

void vesk_server_identity::certificate_command(const char *argument) {
  const std::string path = mw->connection.known_servers_path();
  vesk_certificate_context context;
  context.host = mw->connection.get_host();
  context.port = mw->connection.get_port();
  context.known_servers_path = path.c_str();
  // Counts as connected only with a trust report, so a connection without a finished check is
  // treated like no connection.
  context.connected = mw->connection.is_connected() && mw->connection.has_trust_report();
  context.report = &mw->connection.last_trust();
  vesk_fixed_text text;
  vesk_certificate_command(context, argument, text);
  // The output state is reset before the certificate text is shown.
  mw->reset_output_state();
  show(mw, text);
}
