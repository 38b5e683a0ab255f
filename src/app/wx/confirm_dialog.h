// A confirmation dialog made from one entry of the dialog table: its message above a centred row
// of buttons. Created hidden, shown and hidden again for the life of the main window.
#pragma once

#include "app/exit_dialogs.h"

#include <wx/dialog.h>

// Shows a modeless dialog over the middle of its parent, in front.
void vesk_show_centred(wxWindow *dialog);

class vesk_confirm_dialog : public wxDialog {
public:
  vesk_confirm_dialog(wxWindow *parent, const vesk_dialog_form &form, vesk_dialog_actions &actions);
  // Centred over the parent; hidden first if it was already shown, so it comes to the front.
  void show_centred();

  const vesk_dialog_form &form;

private:
  void on_button(wxCommandEvent &event);
  vesk_dialog_actions &actions;
};
