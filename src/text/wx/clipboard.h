// The selection clipboard that the scrollback and the input line share: the X11 primary
// selection (what a middle click pastes), holding ASCII text only.
#pragma once

#include <string>

// False (and logged) when the clipboard cannot be opened.
bool set_clipboard_data(const std::wstring &text);
// False when the clipboard cannot be opened or offers no text.
bool get_clipboard_data(std::wstring *text);
