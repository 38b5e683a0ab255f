// The texts about the game server's identity and the "//certificate" command.
#include "app/server_identity_text.h"

#include "support/words.h"


namespace {

// Writes "host:port"; a null host writes nothing before the colon, so the line still shows the
// port.
void append_server(const char *host, int port, vesk_fixed_text &out) { out.appendf("%s:%d", host ? host : "", port); }

// The fingerprint is formatted into a buffer of vesk_fingerprint_text_size characters before it is
// appended, so every message shows it in the same text form.
void append_fingerprint(const vesk_key_fingerprint &fingerprint, vesk_fixed_text &out) {
  char text[vesk_fingerprint_text_size];
  vesk_format_fingerprint(fingerprint, text);
  out.append(text);
}

// The sign of vesk_forget_server_key's result picks the message: above 0 a stored key was removed,
// 0 means none was stored for this host and port, and below 0 means the file failed and nothing
// changed. Each branch follows the same leading newline.
void forget(const vesk_certificate_context &c, vesk_fixed_text &out) {
  int r = vesk_forget_server_key(c.known_servers_path, c.host, c.port);
  out.append("\n");
  if (r > 0) {
    out.append("The stored key of ");
    append_server(c.host, c.port, out);
    out.append(" is forgotten. The next connection to it is treated as the first one.\n");
  } else if (r == 0) {
    out.append("No key is stored for ");
    append_server(c.host, c.port, out);
    out.append(".\n");
  } else {
    out.appendf("The file '%s' could not be read or written: nothing was forgotten.\n", c.known_servers_path);
  }
}

} // namespace

const char *const vesk_identity_dialog_title = "Server Identity Changed";
const char *const vesk_identity_refused_reason = "Not connected: the server's key was not accepted.";

// The checks run in order: "forget" first, then any other non-empty argument gets the usage line,
// and only a null or empty argument goes on to show a key.
void vesk_certificate_command(const vesk_certificate_context &c, const char *argument, vesk_fixed_text &out) {
  if (argument && word_equal(argument, "forget")) {
    forget(c, out);
    return;
  }
  if (argument && *argument) {
    out.append("\nUse '//certificate' to see the server's key, or '//certificate forget' to remove the stored "
               "one.\n");
    return;
  }
  out.append("\n");
  // While connected with a report, the key of the live connection is shown, named by the report's
  // host and port rather than the configured ones; the file is not read.
  if (c.connected && c.report) {
    const vesk_trust_report &r = *c.report;
    out.append("Connected to ");
    append_server(r.host.c_str(), r.port, out);
    out.append(". The server's key fingerprint (SHA-256):\n  ");
    append_fingerprint(r.fingerprint, out);
    out.append("\n");
    // Every outcome other than vesk_trust_authority gets the first-use wording.
    if (r.outcome == vesk_trust_authority)
      out.append("Its certificate was verified by a certificate authority for this host name.\n");
    else
      out.append("No certificate authority vouched for it: it is known by first use, the key this computer "
                 "recorded when it first met the server (or that you chose to trust).\n");
    return;
  }
  // When not connected, or connected without a report, the configured host and port are looked up
  // in the file. A matching record is shown whatever the load returned; readable only separates
  // "nothing stored" from "file unreadable" when no record matches.
  vesk_known_servers known;
  bool readable = vesk_load_known_servers(c.known_servers_path, known);
  const vesk_known_server *stored = known.find(c.host, c.port);
  if (stored) {
    out.append("Stored key fingerprint (SHA-256) of ");
    append_server(c.host, c.port, out);
    out.appendf(", first seen %s:\n  ", stored->first_seen.c_str());
    append_fingerprint(stored->fingerprint, out);
    out.append("\n");
  } else if (readable) {
    out.append("No key is stored for ");
    append_server(c.host, c.port, out);
    out.append(": the next connection records it.\n");
  } else {
    out.appendf("The file '%s' could not be read.\n", c.known_servers_path);
  }
}

// The two parts are independent, so a first-use notice, a failed-write line, both or neither may
// be appended; out is never cleared here.
void vesk_trust_notice(const vesk_trust_report &report, const char *known_servers_path, vesk_fixed_text &out) {
  if (report.outcome == vesk_trust_first_use) {
    out.append("\nThis is the first connection to ");
    append_server(report.host.c_str(), report.port, out);
    out.append(" from this computer. Its key has been recorded, and you will be warned if it ever changes.\n"
               "The server's key fingerprint (SHA-256):\n  ");
    append_fingerprint(report.fingerprint, out);
    out.append("\n");
  }
  if (report.file_failed)
    out.appendf("\nThe server's key could not be recorded in '%s'.\n", known_servers_path ? known_servers_path : "");
}

void vesk_damaged_known_servers_notice(const vesk_trust_report &report, const char *known_servers_path,
                                       vesk_fixed_text &out) {
  // A count of zero or below writes nothing.
  if (report.damaged_lines <= 0)
    return;
  // The wording follows the count: with 1 it reads "1 line ... is ignored: no key in it is
  // trusted", with 3 "3 lines ... are ignored: no key in them is trusted".
  out.appendf("\n%d line%s of '%s' could not be read (the first is line %d) and %s ignored: no key in %s is "
              "trusted.\n",
              report.damaged_lines, report.damaged_lines == 1 ? "" : "s", known_servers_path ? known_servers_path : "",
              report.first_damaged_line, report.damaged_lines == 1 ? "is" : "are",
              report.damaged_lines == 1 ? "it" : "them");
}

// The date is left out when stored_since is empty. The stored fingerprint comes before the new
// one, and the text ends without a newline.
void vesk_identity_changed_message(const vesk_trust_report &report, vesk_fixed_text &out) {
  out.append("The identity of the server ");
  append_server(report.host.c_str(), report.port, out);
  out.append(" has changed since it was recorded");
  if (!report.stored_since.empty())
    out.appendf(" on %s", report.stored_since.c_str());
  out.append(".\n\nSomeone may be listening between you and the server, and could read your password.\n"
             "Unless the game has announced a new key, disconnect.\n\nStored fingerprint:\n");
  append_fingerprint(report.stored, out);
  out.append("\n\nNew fingerprint:\n");
  append_fingerprint(report.fingerprint, out);
}
