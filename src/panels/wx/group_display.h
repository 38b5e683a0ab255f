// The group display window: one row per member of the player's group, in the left column or
// over the main text; a thin shell over the engine's group model.
#pragma once

#include "ui/wx/embedded_window.h"
#include "panels/group_model.h"

#include <string>

class vesk_group_display : public vesk_embedded_window {
public:
  vesk_group_display(wxWindow *parent, const wxString &name);

  void layout(int) override {}
  void paint(vesk_bitmap &bitmap) override;
  // Hidden and empty.
  virtual void reset();

  // The "group" payload: the members are replaced, the height fitted, the panel shown as
  // `group_status_display` says.
  void parse_update(const char *payload);
  // The `group_status_display` setting changed: 0 hides the panel, another mode shows it when
  // there is a group, drawn in the new mode.
  void display_mode_changed(int mode);
  int needed_height() const { return model.needed_height(); }
  // 1 in the left column, 2 over the main text (bars grow from the right).
  void set_placement(int placement);
  // Row heights from the font in use.
  void measure_rows();

  vesk_group_model model;

  // On the accessibility bus: each member's name and state in words, as name and description.
  void accessible_info(vesk_accessible_info &info) override {
    vesk_fixed_text words;
    model.describe(words);
    info.words(vesk_access_role::label, words.c_str());
  }

private:
  void fit_height();
  void on_mouse(wxMouseEvent &event);
  std::string tooltip;
};
