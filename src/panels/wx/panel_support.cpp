// The panels' font and tooltip helper.
#include "panels/wx/panel_support.h"

#include "drawing/wx/wx_font.h"
#include "drawing/wx/wx_text.h"

const vesk_glyph_font &vesk_panel_font() {
  static const vesk_glyph_font none;
  return vesk_medium_fixed_font ? *vesk_medium_fixed_font : none;
}

void vesk_set_panel_tooltip(wxWindow *window, std::string &shown, const char *text) {
  const std::string wanted = text ? text : "";
  if (wanted == shown)
    return;
  shown = wanted;
  if (wanted.empty())
    window->UnsetToolTip();
  else
    window->SetToolTip(vesk_text_from_server(wanted.c_str())); // names in them are the server's
}
