// The find bar: typed text goes to the search, Enter/F3 and Shift+Enter/Shift+F3 step older and
// newer, Escape closes; the search runs a slice at a time whenever the program is idle.
#include "text/wx/find_bar.h"

#include "ui/wx/embedded_window.h"
#include "support/fixed_text.h"
#include "text/text_buffer.h"

#include <string>

#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

vesk_find_bar::vesk_find_bar(wxWindow *parent, vesk_text_buffer &text)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "findBar"),
      text(text), search(text) {
  SetBackgroundColour(wxColour(48, 48, 48));
  SetForegroundColour(*wxWHITE);
  entry = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                         "findText");
  match_case = new wxCheckBox(this, wxID_ANY, "Match case");
  // Wide enough for "99999 of 99999" so the row does not move as the count grows.
  place = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                           wxST_NO_AUTORESIZE | wxALIGN_LEFT, "findPlace");
  place->SetMinSize(wxSize(place->GetTextExtent("9999999 of 9999999").GetWidth(), -1));
  wxBoxSizer *row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(this, wxID_ANY, "Find:"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 4);
  row->Add(entry, 1, wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM, 2);
  row->Add(match_case, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 8);
  row->Add(place, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 8);
  SetSizer(row);
  entry->Bind(wxEVT_TEXT, [this](wxCommandEvent &) { restart(); });
  entry->Bind(wxEVT_KEY_DOWN, &vesk_find_bar::on_key, this);
  Bind(wxEVT_IDLE, &vesk_find_bar::on_idle, this);
  match_case->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent &) {
    restart();
    entry->SetFocus();
  });
  Hide();
}

void vesk_find_bar::open() {
  const bool was_shown = IsShown();
  Show(true);
  if (!was_shown) {
    if (relayout)
      relayout();
    Layout();
    if (!entry->IsEmpty())
      restart();
  }
  entry->SetFocus();
  entry->SelectAll();
}

void vesk_find_bar::close() {
  search.stop();
  text.clear_selection();
  text.follow();
  Hide();
  if (relayout)
    relayout();
  transfer_focus_main(GetParent());
}

void vesk_find_bar::restart() {
  // Typed characters beyond Latin-1 cannot be in the scrollback, which holds bytes.
  const wxString typed = entry->GetValue();
  std::string bytes;
  for (wxString::const_iterator i = typed.begin(); i != typed.end() && bytes.size() < 1000; ++i) {
    const wxUniChar c = *i;
    bytes += c.GetValue() < 256 ? (char)c.GetValue() : '\x1a';
  }
  text.clear_selection();
  search.set_query(bytes.data(), (int)bytes.size(), match_case->GetValue());
  search.run(vesk_text_search::slice_ms);
  show_progress();
}

void vesk_find_bar::step(bool older) {
  if (older)
    search.older();
  else
    search.newer();
  search.run(vesk_text_search::slice_ms);
  show_progress();
}

void vesk_find_bar::show_progress() {
  if (search.shown_changes() != shown_changes) {
    shown_changes = search.shown_changes();
    search.show_current();
  }
  vesk_fixed_text described;
  search.describe(described);
  const wxString label = wxString::FromUTF8(described.c_str());
  if (place->GetLabel() != label)
    place->SetLabel(label);
}

void vesk_find_bar::on_idle(wxIdleEvent &event) {
  event.Skip();
  if (!IsShown() || !search.busy())
    return;
  // Slices back to back while nothing else waits: the tick and the input come in between.
  if (search.run(vesk_text_search::slice_ms))
    event.RequestMore();
  show_progress();
}

void vesk_find_bar::on_key(wxKeyEvent &event) {
  switch (event.GetKeyCode()) {
  case WXK_RETURN:
  case WXK_NUMPAD_ENTER:
  case WXK_F3:
    step(!event.ShiftDown());
    break;
  case WXK_ESCAPE:
    close();
    break;
  default:
    event.Skip();
    break;
  }
}
