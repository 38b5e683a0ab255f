// The status bar window along the bottom of the main window and its sky picture: thin shells
// over the engine's status bar model and painters, forwarding size, mouse and paint.
#pragma once

#include "ui/wx/embedded_window.h"
#include "panels/status_bar_model.h"

#include <string>

class vesk_text_buffer;

class vesk_sky_display : public vesk_embedded_window {
public:
  vesk_sky_display(wxWindow *parent, const vesk_sky_model &sky);
  void layout(int) override {}
  void paint(vesk_bitmap &bitmap) override { vesk_paint_sky(bitmap, sky); }
  // The tooltip for the current sky state.
  void update_tooltip();

private:
  const vesk_sky_model &sky;
  std::string tooltip;
};

class vesk_status_bar : public vesk_embedded_window {
public:
  vesk_status_bar(wxWindow *parent, const wxString &name);

  void layout(int resized) override;
  void paint(vesk_bitmap &bitmap) override;
  int animate(int ms) override { return animate_flash(ms); }
  // Empties the bar and hides it; the sky shows as `sky_bar` says.
  virtual void reset();

  // Tag handlers: "skystate", "icons", and the ping answer in milliseconds.
  void update_sky_display(const char *text);
  void set_icons(const char *text);
  void add_ping_sample(int milliseconds);
  void show_sky(int flag);

  // The main display's scrollback: the lock image shows while it does not follow new text,
  // and a click on it makes it follow again.
  vesk_text_buffer *scrollback = nullptr;

  vesk_status_bar_model model;

  // On the accessibility bus: the clock and the ping in words, as name and description.
  void accessible_info(vesk_accessible_info &info) override {
    vesk_fixed_text words;
    model.describe(words);
    info.words(vesk_access_role::status_bar, words.c_str());
  }
  vesk_status_bar_layout geometry;
  vesk_sky_display *sky = nullptr;

private:
  void on_mouse(wxMouseEvent &event);
  bool following() const;

  std::string tooltip;
};
