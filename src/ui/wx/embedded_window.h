// The two bases of every panel: a child window that paints through an off-screen bitmap and can
// flash its frame, and a group of child windows placed as one block.
#pragma once

#include "ui/animation.h"
#include "ui/wx/accessible.h"
#include "drawing/bitmap.h"
#include "drawing/wx/wx_blit.h"

#include <functional>

#include <wx/window.h>

// Each panel is also its own object on the accessibility bus: it overrides accessible_info (and
// the text or click calls that fit it) with words from its engine model.
class vesk_embedded_window : public wxWindow, public vesk_animated, public vesk_accessible_source {
public:
  vesk_embedded_window(wxWindow *parent, wxWindowID id, const wxPoint &position, const wxSize &size,
                       long style = 0, const wxString &name = wxPanelNameStr);
  ~vesk_embedded_window() override;

  // Places the panel's contents; resized is 1 when the back buffer was re-created.
  virtual void layout(int resized) = 0;
  // Draws the whole panel into the back buffer.
  virtual void paint(vesk_bitmap &bitmap) = 0;
  // -1 keeps a coordinate; sizes below 1 become 1.
  virtual void set_geometry(int x, int y, int width, int height);
  virtual void set_size(int width, int height);
  virtual void relayout() { layout(1); }

  void start_flash();
  // The frame flash's step; panels that flash use it as their animate().
  int animate_flash(int ms);
  const vesk_frame_flash &flash() const { return flash_state; }
  // Repaints all of the window without erasing.
  void refresh() { Refresh(false); }

  // The panel's picture: client-sized, or for a panel painted in bands the last band drawn. A
  // panel without pixels (hidden, or not painted since it was shown) paints one for the reader,
  // the top band for a banded panel.
  vesk_bitmap &back_buffer();
  // Hiding drops the back buffer and the screen copy's image, with those of the panels inside;
  // the next paint makes them again.
  bool Show(bool show = true) override;
  // Client size as the last set_geometry or set_size gave it (at least 1 x 1).
  int panel_width() const { return client_w; }
  int panel_height() const { return client_h; }

protected:
  void on_paint(wxPaintEvent &event);
  void on_focus(wxFocusEvent &event);

  // For a panel that its child windows cover but for a few pixels: its picture is drawn a band
  // of rows at a time (paint_band), so neither a client-sized back buffer nor its screen copy
  // is kept for them. Called once, by the panel's constructor.
  void paint_in_bands();
  // Draws the picture's rows from top on into band (panel width x band rows).
  virtual void paint_band(vesk_bitmap &band, int top) { (void)band, (void)top; }
  // Rows of a band, and where the bands' grid starts (a top at or above row 0): a picture with a
  // grid of its own (lines of text) keeps the bands on it, so that nothing is drawn twice.
  virtual int band_rows() const { return 64; }
  virtual int band_origin() const { return 0; }

  vesk_bitmap buffer;
  vesk_frame_flash flash_state;
  vesk_screen_blitter blitter;

private:
  bool resize_buffer(int width, int height);
  // Makes the back buffer at the size the panel paints in, when it has none; 1 when it made it.
  bool ensure_buffer();
  // Shown, and so are the panels it sits in (up to its top-level window).
  bool shown_in_window() const;
  // Frees the back buffer and screen image of this panel and of the panels inside it.
  void drop_pixels();

  int client_w, client_h;
  bool banded = false;
};

// Not a window itself: owns child windows inside the rectangle the layout gives it.
class vesk_window_group {
public:
  virtual ~vesk_window_group() = default;
  virtual void set_visible(int flag) = 0;
  virtual void set_geometry(int x, int y, int width, int height) = 0;
  virtual void theme_changed() = 0;

  void place(int new_x, int new_y, int new_width, int new_height) {
    x = new_x;
    y = new_y;
    width = new_width;
    height = new_height;
    set_geometry(x, y, width, height);
  }
  void show(int flag) {
    shown = flag;
    set_visible(flag);
  }

  int x = 0, y = 0, width = 10, height = 10;
  int shown = 1;
  wxWindow *owner = nullptr;
};

// Where the keyboard goes back to after a click on a panel: the application's main window, which
// gives it to its input line.
class vesk_keyboard_home {
public:
  virtual ~vesk_keyboard_home() = default;
  // The top-level window whose panels give the keyboard back.
  virtual wxWindow *home_window() = 0;
  virtual void take_keyboard() = 0;
};
// Set by the application while its main window exists; null otherwise.
extern vesk_keyboard_home *vesk_keyboard_home_window;

// Walks up from window: inside the home window the keyboard goes back there (1); in another
// top-level window nothing happens (0); a window without a top-level parent gives its parent the
// focus (0). A press made from the keyboard (see vesk_keyboard_press) leaves the keys where the
// keyboard moved them, and answers 1.
int transfer_focus_main(wxWindow *window);

// Keyboard moves (Control+Tab): the window they gave the keys to keeps them, against the rule
// above, until they go home (a click still sends them home through that rule). Null while the
// keys are the input line's.
wxWindow *vesk_keyboard_visitor();
void vesk_keyboard_visit(wxWindow *window);
// The keys go back to the home window's input line.
void vesk_keyboard_go_home();
// Presses window as a click does, from the keyboard: the keys stay on it.
void vesk_keyboard_press(vesk_accessible_source *window);

// Paints the window's update where its child panels leave it uncovered, a band of `rows` rows
// at a time on a grid that starts at `origin` (at or above row 0): draw(top) fills `band` with
// the rows from top on (false stops), then the band goes to the screen. Rows of the last band
// below `height` are cut off. GTK needs no drawing context to end a paint: none is made when
// nothing is uncovered.
void vesk_paint_uncovered_bands(wxWindow *window, int height, int rows, int origin, const vesk_bitmap &band,
                                vesk_screen_blitter &blitter, const std::function<bool(int top)> &draw);
