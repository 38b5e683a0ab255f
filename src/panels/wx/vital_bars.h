// The vital bars window (hit points, mana, movement, enemy health, experience): a thin shell over
// the engine model that the "hp", "enemyhp", "xpp" and "ncombat" tags feed.
#pragma once

#include "ui/wx/embedded_window.h"
#include "panels/vital_bars_model.h"

#include <string>

class vesk_vital_bars : public vesk_embedded_window {
public:
  vesk_vital_bars(wxWindow *parent, const wxString &name);

  void layout(int resized) override;
  void paint(vesk_bitmap &bitmap) override;
  int animate(int ms) override { return animate_flash(ms); }
  // Back to no values and no enemy, hidden.
  virtual void reset();

  void set_hp(const char *text);
  // "enemyhp"; an empty payload (also "ncombat") clears the enemy.
  void set_enemy(const char *text);
  void set_experience(const char *text);
  // The three bar settings and the frame sides, as the window layout hands them over.
  void set_switches(int hpbar_enable, int exp_display, int enemy_hpbar_enable);
  void set_frame_mask(int sides) { model.frame_mask = sides; }
  bool any_switch_on() const { return model.show_bars || model.show_exp || model.show_enemy; }

  vesk_vital_bars_model model;

  // On the accessibility bus: the values in words, as name and description.
  void accessible_info(vesk_accessible_info &info) override {
    vesk_fixed_text words;
    model.describe(words);
    info.words(vesk_access_role::label, words.c_str());
  }

private:
  void on_mouse(wxMouseEvent &event);
  std::string tooltip;
};
