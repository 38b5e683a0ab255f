// vesk_image_button: the owner-drawn button window of every bar and tab strip, a thin shell over
// the engine's button model and pictures; and the command and function-key buttons of the bars.
#pragma once

#include "ui/wx/embedded_window.h"
#include "panels/image_button.h"

#include <functional>

// Where pressed buttons send their lines (the main window).
class vesk_button_target {
public:
  virtual ~vesk_button_target() = default;
  virtual void button_command(const char *text, int echo) = 0;
  // After a press: the keyboard back to the input line, the main display following.
  virtual void button_done() = 0;
  virtual int button_connection_state() = 0;
  // The click of a press.
  virtual void button_click() = 0;
};
extern vesk_button_target *vesk_buttons_target;

class vesk_image_button : public vesk_embedded_window {
public:
  explicit vesk_image_button(wxWindow *parent, int latching = 0);

  void set_label(const char *text);
  void set_command(const char *text) { model.set_command(text); }
  void set_highlight(int flag);
  void set_state(int state);
  int state() const { return model.state; }

  // Builds the pictures at the current size.
  virtual void render();
  // The command event of an accepted press.
  virtual void press();

  void layout(int resized) override;
  void paint(vesk_bitmap &bitmap) override;
  int animate(int ms) override { return animate_flash(ms); }

  vesk_button_model model;
  vesk_button_pictures pictures;
  // A look shown instead of the state's (channel tabs show their marks this way), or -1.
  int look = -1;
  // The press handler of a plain button.
  std::function<void()> on_press;

  // On the accessibility bus: a push button (a page tab for channel tabs) named by its label,
  // whose "click" action does what a mouse click does.
  void accessible_info(vesk_accessible_info &info) override;
  bool accessible_can_click() override { return true; }
  void accessible_click() override;
  vesk_access_role access_role = vesk_access_role::push_button;

private:
  void on_mouse(wxMouseEvent &event);
  void react(const vesk_button_reaction &r);
};

// Hint and direction buttons: a press sends the command with echo.
class vesk_command_button : public vesk_image_button {
public:
  using vesk_image_button::vesk_image_button;
  void press() override;
};

// A function-key button: caption and two label lines; a press while playing sends "f01" etc.
class vesk_fkey_button : public vesk_image_button {
public:
  vesk_fkey_button(wxWindow *parent, int index);
  void set_fkey_label(const char *label, int defined);
  void render() override;
  void accessible_info(vesk_accessible_info &info) override;
  void press() override;

  int index;
  int defined = 0;
};
