// The automap's windows: the renderer panel that shows the map view and takes the mouse, and the
// automap window ("main automap") around it with the header strip and frame.
#pragma once

#include "ui/wx/embedded_window.h"
#include "panels/automap.h"

class vesk_automap_renderer : public vesk_embedded_window {
public:
  vesk_automap_renderer(wxWindow *parent, int cell_size);

  void layout(int) override {}
  void paint(vesk_bitmap &bitmap) override;

  vesk_automap_model model;

private:
  void on_mouse(wxMouseEvent &event);
};

class vesk_automap_window : public vesk_embedded_window {
public:
  vesk_automap_window(wxWindow *parent, int cell_size);

  void layout(int resized) override;
  void paint(vesk_bitmap &bitmap) override;
  // Slide, jolt and fade of the map, then the frame flash; stays in the animation list.
  int animate(int ms) override;

  // The tags.
  void receive_map(const char *data, int length);
  void walkfail(const char *payload);
  void set_exit_mask(int mask);
  void set_area_name(const char *text);
  void set_combat(int on);
  // When the connection ends.
  void clear();

  // Cell size changes; each stores the size in automap_size and resizes the window.
  void set_cell_size(int value);
  void bigger();
  void smaller();
  int cell_size() const { return renderer->model.cell_size; }
  // (view size + 2) x (view size + 23).
  int window_width() const { return renderer->model.view_size() + 2; }
  int window_height() const { return renderer->model.view_size() + 23; }

  vesk_automap_renderer *renderer;
  vesk_automap_header header;

  // On the accessibility bus: the area name and the exits in words, as name and description.
  void accessible_info(vesk_accessible_info &info) override;

private:
  void size_changed();
};
