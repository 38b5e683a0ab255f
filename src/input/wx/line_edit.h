// vesk_line_edit: the command line at the bottom of the main window, a multi-line toolkit text
// control inside a framed panel. It keeps the command histories, turns keys into commands and
// client actions, and hands each finished line to its host.
#pragma once

#include "ui/wx/embedded_window.h"
#include "config/settings.h"
#include "input/command_history.h"
#include "input/key_table.h"
#include "input/line_edit_host.h"
#include "text/wx/ansi_display.h"

#include <cstring>
#include <memory>
#include <string>
#include <wx/textctrl.h>

class vesk_line_edit;

// A toolkit key press in the key table's terms (the layout's characters only with Ctrl).
vesk_key_press vesk_key_press_of(const wxKeyEvent &event);

// The panel around the text control: draws the frame, flashes it, and keeps the control at
// (2, 1) inside it.
class vesk_input_container : public vesk_embedded_window {
public:
  vesk_input_container(wxWindow *parent, wxWindowID id, const wxString &name);
  ~vesk_input_container() override;

  void layout(int resized) override;
  void paint(vesk_bitmap &bitmap) override;
  int animate(int ms) override { return animate_flash(ms); }

  vesk_line_edit *edit = nullptr;
};

class vesk_line_edit : public wxTextCtrl {
public:
  // The longest line handed to the server, in bytes after transliteration.
  static const int max_line_bytes = 4999;

  // The control and its container are created as children of `parent`; the container is named
  // after `name` with " input window" (unless the name ends so already). `host` must outlive it.
  vesk_line_edit(wxWindow *parent, vesk_line_edit_host *host, wxWindowID id, const wxString &name);
  ~vesk_line_edit() override;

  void history_store(const std::wstring &text) { history.history_store(text); }
  void history_up();
  void history_down();
  void select_history(int index) { history.select_history(index); }
  void list_history();

  // The server's echo negotiation: typed text invisible, not stored, not echoed.
  void enter_secret_mode();
  void leave_secret_mode();
  bool secret_mode() const { return history.secret_mode; }

  // White on black in the line's font (black on black while in secret mode).
  void restyle();
  void set_font(const wxFont &font);
  void manual_clipboard_paste();
  void start_flash();

  // Places the whole block, frame included, in the parent. SetSize and Move on the line edit
  // do the same, so an owner may place it either way.
  void set_geometry(int x, int y, int width, int height);
  vesk_input_container *container() const { return box; }

protected:
  void DoSetSize(int x, int y, int width, int height, int flags) override;
  // The block's natural height is the default input height.
  wxSize DoGetBestSize() const override;

private:
  friend class vesk_input_container;

  // Inside the container, bypassing the forwarding of DoSetSize.
  void place(int x, int y, int width, int height);
  void on_key_down(wxKeyEvent &event);
  void on_key_up(wxKeyEvent &event);
  void on_wheel(wxMouseEvent &event);
  void pasteEvent(wxClipboardTextEvent &event);
  void perform(const vesk_line_action &action, wxKeyEvent &event);
  void enter();
  void escape();
  void copy_or_break();
  void show_line(const std::wstring &text);
  bool whole_text_selected() const;

  vesk_line_edit_host *host = nullptr;
  vesk_input_container *box = nullptr;
  vesk_command_history history;
  vesk_key_state keys;
  int wheel_total = 0;
  bool forward_geometry = false;
};

