// Bounded copies of server-sent texts into the panels' fixed fields: cut, never overflow, and
// never logged (a server may send long labels as often as it likes).
#pragma once

#include <cstring>

struct vesk_fixed_text;

// Copies at most length bytes of text (stopping at a zero byte) into dest of size bytes.
inline void vesk_copy_cut(char *dest, int size, const char *text, int length = -1) {
  if (size <= 0)
    return;
  int n = 0;
  if (text)
    while (n < size - 1 && (length < 0 || n < length) && text[n])
      n++;
  if (n > 0)
    std::memcpy(dest, text, (size_t)n);
  dest[n] = 0;
}

// Whether a command the server defined (a hint button's, a popup's) may be sent as the player's
// own. The client's "//" commands are refused: a server must not rename the debug log, clear the
// scrollback or quit the program through a button it labels.
bool vesk_server_command_allowed(const char *command);

// A server-sent name as the label of a menu item: "&" doubled, so it marks no mnemonic, and
// control characters dropped (a tab would make the rest a keyboard accelerator, a line end
// would break the item), C1 controls included in the reading the toolkit gives the text: UTF-8
// when it is well-formed, else one character per byte. Cut between whole characters; a name
// that leaves nothing to show gives one space.
void vesk_menu_label_from_server(const char *name, vesk_fixed_text &label);
