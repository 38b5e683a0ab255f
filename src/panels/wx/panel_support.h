// What the status bar, vital bars and group display windows share: the font they measure and
// draw with, and setting a tooltip only when its text changes.
#pragma once

#include <string>

#include <wx/window.h>

class vesk_glyph_font;

// The medium fixed font; without one (before start-up made it) text measures and draws empty.
const vesk_glyph_font &vesk_panel_font();

// Sets the window's tooltip when it differs from the one shown; null or "" removes it. The text
// is read as server text is (UTF-8, else byte by byte).
void vesk_set_panel_tooltip(wxWindow *window, std::string &shown, const char *text);
