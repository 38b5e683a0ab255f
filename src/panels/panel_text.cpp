// The check of server-defined commands against the client's own commands, and server names made
// safe to show as menu labels.
#include "panels/panel_text.h"

#include "net/client_commands.h"
#include "support/fixed_text.h"

bool vesk_server_command_allowed(const char *command) {
  if (!command)
    return false;
  return vesk_match_client_command(command, true).command == vesk_cmd_none;
}

namespace {

// Well-formed UTF-8: no overlong forms, surrogates or code points above U+10FFFF.
bool is_utf8(const char *text) {
  const unsigned char *p = (const unsigned char *)(text ? text : "");
  while (*p) {
    const unsigned char c = *p;
    int follow = 0;
    unsigned char low = 0x80, high = 0xBF; // range of the first continuation byte
    if (c < 0x80) {
      p++;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      follow = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      follow = 2;
      if (c == 0xE0)
        low = 0xA0; // no overlong forms
      else if (c == 0xED)
        high = 0x9F; // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      follow = 3;
      if (c == 0xF0)
        low = 0x90;
      else if (c == 0xF4)
        high = 0x8F; // nothing above U+10FFFF
    } else {
      return false;
    }
    p++;
    for (int i = 0; i < follow; i++, p++) {
      const unsigned char lo = i == 0 ? low : 0x80, hi = i == 0 ? high : 0xBF;
      if (*p < lo || *p > hi)
        return false;
    }
  }
  return true;
}

} // namespace

void vesk_menu_label_from_server(const char *name, vesk_fixed_text &label) {
  label.clear();
  if (!name)
    name = "";
  // Read as UTF-8 a character is a whole sequence and C1 controls are the pairs C2 80 to C2 9F;
  // read byte by byte (the fall-back for other text) they are the bytes 80 to 9F themselves.
  const bool utf8 = is_utf8(name);
  const char *p = name;
  while (*p) {
    const unsigned char c = (unsigned char)*p;
    int n = 1;
    if (utf8 && c >= 0x80)
      n = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    bool control = c < 0x20 || c == 0x7F;
    if (utf8)
      control = control || (c == 0xC2 && (unsigned char)p[1] <= 0x9F);
    else
      control = control || (c >= 0x80 && c <= 0x9F);
    if (!control) {
      // Whole characters only, and "&" only doubled: a cut must leave neither half a sequence
      // (the label would no longer read as UTF-8) nor a lone "&".
      const char *add = c == '&' ? "&&" : p;
      const int size = c == '&' ? 2 : n;
      if (label.room() < size)
        break;
      label.append(add, size);
    }
    p += n;
  }
  // The toolkit refuses an empty label (and a name may leave nothing to show).
  if (label.length == 0)
    label.set(" ");
}
