// The confirmation dialogs' windows: layout, centring and the button handler.
#include "app/wx/confirm_dialog.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {
// Buttons are created with the id this returns, and on_button matches on it again. Every role
// other than ok and no becomes Cancel. Two buttons with the same role share an id, and on_button
// acts only on the first of them.
int toolkit_id(vesk_dialog_role role) {
  switch (role) {
  case vesk_role_ok: return wxID_OK;
  case vesk_role_no: return wxID_NO;
  default: return wxID_CANCEL;
  }
}
} // namespace

// form and actions are kept by reference, so both must outlive the dialog. The message sits
// centred above one row of buttons in table order, and SetSizerAndFit sizes the dialog to fit
// them.
vesk_confirm_dialog::vesk_confirm_dialog(wxWindow *parent, const vesk_dialog_form &form, vesk_dialog_actions &actions)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(form.title), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxCLOSE_BOX),
      form(form), actions(actions) {
  wxBoxSizer *column = new wxBoxSizer(wxVERTICAL);
  column->Add(new wxStaticText(this, wxID_ANY, wxString::FromUTF8(form.message), wxDefaultPosition, wxDefaultSize,
                               wxALIGN_CENTRE_HORIZONTAL),
              0, wxALL | wxALIGN_CENTRE_HORIZONTAL, 10);
  wxBoxSizer *row = new wxBoxSizer(wxHORIZONTAL);
  for (int i = 0; i < form.button_count; i++) {
    wxButton *button = new wxButton(this, toolkit_id(form.buttons[i].role), wxString::FromUTF8(form.buttons[i].label));
    row->Add(button, 0, wxALL, 5);
  }
  column->Add(row, 0, wxALIGN_CENTRE_HORIZONTAL | wxBOTTOM, 5);
  SetSizerAndFit(column);
  Bind(wxEVT_BUTTON, &vesk_confirm_dialog::on_button, this);
  // The dialog's own close box is Cancel: hide, never destroy.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent &) { Hide(); });
}

// Centres on the parent's frame position and outer size, not on its client area; with no parent
// the dialog keeps its place. Example: a parent at (100, 50) sized 800×600 and a dialog of 300×100
// give (100+250, 50+250) = (350, 300).
void vesk_show_centred(wxWindow *dialog) {
  wxWindow *parent = dialog->GetParent();
  if (parent) {
    wxPoint at = parent->GetPosition();
    wxSize outer = parent->GetSize(), own = dialog->GetSize();
    dialog->Move(at.x + (outer.GetWidth() - own.GetWidth()) / 2, at.y + (outer.GetHeight() - own.GetHeight()) / 2);
  }
  // Hidden first: a dialog already shown comes to the front again.
  if (dialog->IsShown())
    dialog->Hide();
  dialog->Show();
}

void vesk_confirm_dialog::show_centred() { vesk_show_centred(this); }

// A Cancel button only hides the dialog; every other role runs its action before the hide. An id
// that matches no button is ignored, and the dialog stays shown.
void vesk_confirm_dialog::on_button(wxCommandEvent &event) {
  for (int i = 0; i < form.button_count; i++) {
    if (toolkit_id(form.buttons[i].role) != event.GetId())
      continue;
    if (form.buttons[i].role != vesk_role_cancel)
      vesk_run_dialog_button(form.buttons[i], actions);
    Hide();
    return;
  }
}
