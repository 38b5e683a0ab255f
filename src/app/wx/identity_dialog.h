// The modeless dialog shown while the game connection is held because the server's key changed:
// the warning, both fingerprints and three choices, "&Disconnect" the default.
#pragma once

#include <functional>
#include <wx/dialog.h>
#include <wx/timer.h>

class wxStaticText;

class vesk_identity_dialog : public wxDialog {
public:
  // chosen gets 0 (disconnect: the default button, Escape and the close box), 1 (connect this
  // time) or 2 (trust the new key). still_needed is asked while the dialog shows: once it says
  // no (the connection ended some other way) the dialog hides without a choice.
  vesk_identity_dialog(wxWindow *parent, std::function<void(int)> chosen, std::function<bool()> still_needed);
  void ask(const char *message);

  static const char *const button_labels[3];

private:
  void choose(int what);
  std::function<void(int)> chosen;
  std::function<bool()> still_needed;
  wxStaticText *text = nullptr;
  wxTimer watch;
};
