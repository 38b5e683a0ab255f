// The changed-key dialog's window: layout, default button, Escape and close box, and the watch
// that hides it when the held connection ends without it.
#include "app/wx/identity_dialog.h"

#include "app/server_identity_text.h"
#include "app/wx/confirm_dialog.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {
// The three buttons take this id plus 0, 1 and 2. Ids above wxID_HIGHEST do not clash with stock
// ids, and the button handler subtracts this base to get the choice.
const int first_button_id = wxID_HIGHEST + 2701;
// While the dialog shows, still_needed is asked every 200 ms.
const int watch_ms = 200;
} // namespace

const char *const vesk_identity_dialog::button_labels[3] = {"&Disconnect", "Connect &This Time",
                                                             "&Trust the New Key"};

vesk_identity_dialog::vesk_identity_dialog(wxWindow *parent, std::function<void(int)> chosen_handler,
                                           std::function<bool()> needed)
    : wxDialog(parent, wxID_ANY, vesk_identity_dialog_title, wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxCLOSE_BOX),
      chosen(std::move(chosen_handler)), still_needed(std::move(needed)), watch(this) {
  wxBoxSizer *column = new wxBoxSizer(wxVERTICAL);
  text = new wxStaticText(this, wxID_ANY, "");
  // Fingerprints are compared pair by pair: fixed-width digits line them up.
  text->SetFont(wxFont(wxFontInfo(GetFont().GetPointSize()).Family(wxFONTFAMILY_TELETYPE)));
  column->Add(text, 0, wxALL, 10);
  wxBoxSizer *row = new wxBoxSizer(wxHORIZONTAL);
  wxButton *buttons[3];
  for (int i = 0; i < 3; i++) {
    buttons[i] = new wxButton(this, first_button_id + i, button_labels[i]);
    row->Add(buttons[i], 0, wxALL, 5);
  }
  column->Add(row, 0, wxALIGN_CENTRE_HORIZONTAL | wxBOTTOM, 5);
  SetSizer(column);
  // The default button, the Escape id and the close box all lead to choice 0, so every way out of
  // the dialog without a click on another button reports a disconnect.
  buttons[0]->SetDefault();
  SetEscapeId(first_button_id);
  // An id outside the three buttons gives a value outside 0 to 2, which choose ignores.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent &event) { choose(event.GetId() - first_button_id); });
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent &) { choose(0); });
  // The timer hides the dialog without calling chosen, because the held connection has already
  // ended some other way. A dialog already hidden leaves the timer running until the next ask or
  // choice.
  Bind(wxEVT_TIMER, [this](wxTimerEvent &) {
    if (IsShown() && !still_needed()) {
      watch.Stop();
      Hide();
    }
  });
}

// The label is set before Fit so the dialog grows or shrinks to the new message. Calling ask while
// the dialog shows brings it to the front and restarts the watch.
void vesk_identity_dialog::ask(const char *message) {
  text->SetLabel(wxString::FromUTF8(message));
  GetSizer()->Fit(this);
  vesk_show_centred(this);
  FindWindow(first_button_id)->SetFocus();
  watch.Start(watch_ms);
}

// The watch stops and the dialog hides before chosen runs, so a handler that calls ask again finds
// it hidden and starts a fresh watch.
void vesk_identity_dialog::choose(int what) {
  if (what < 0 || what > 2)
    return;
  watch.Stop();
  Hide();
  chosen(what);
}
