// Server-sent names as toolkit text: UTF-8 when they are valid, else one character per byte.
#pragma once

#include <wx/string.h>

inline wxString vesk_text_from_server(const char *bytes) {
  wxString text = wxString::FromUTF8(bytes);
  if (text.empty() && bytes[0])
    text = wxString::From8BitData(bytes);
  return text;
}
