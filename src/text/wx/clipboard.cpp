// The primary selection, with the toolkit's logging off so a busy clipboard raises no dialog.
#include "text/wx/clipboard.h"

#include "support/log.h"
#include "text/ascii_transliteration.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/log.h>

bool set_clipboard_data(const std::wstring &text) {
  wxLogNull quiet;
  if (!wxTheClipboard->Open()) {
    if (vesk_debug_level > 1)
      format_message("Error in set_clipboard_data(), unable to open clipboard.\n");
    return false;
  }
  // The primary selection is on only between Open and Close, so later clipboard calls start from
  // the regular clipboard.
  wxTheClipboard->UsePrimarySelection(true);
  // The text is made ASCII first; the clipboard takes ownership of the new data object.
  wxTheClipboard->SetData(new wxTextDataObject(wxString(to_ascii_wide(text))));
  wxTheClipboard->UsePrimarySelection(false);
  wxTheClipboard->Close();
  return true;
}

bool get_clipboard_data(std::wstring *text) {
  wxLogNull quiet;
  if (!wxTheClipboard->Open()) {
    if (vesk_debug_level > 1)
      format_message("Error in get_clipboard_data(), unable to open clipboard.\n");
    return false;
  }
  wxTheClipboard->UsePrimarySelection(true);
  // Either Unicode or plain text is accepted; GetData runs only when one is offered.
  bool ok = wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || wxTheClipboard->IsSupported(wxDF_TEXT);
  wxTextDataObject data;
  if (ok)
    ok = wxTheClipboard->GetData(data);
  wxTheClipboard->UsePrimarySelection(false);
  wxTheClipboard->Close();
  if (!ok)
    return false;
  *text = to_ascii_wide(data.GetText().ToStdWstring());
  return true;
}
