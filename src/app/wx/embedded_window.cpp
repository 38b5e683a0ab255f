// Panel base: paint into the back buffer, then one blit; sizes change only through set_geometry.
#include "app/wx/embedded_window.h"

#include <wx/dcclient.h>

// wxFULL_REPAINT_ON_RESIZE repaints the whole window after a size change. The paint background
// style and the empty erase handler leave all drawing to on_paint. The empty size handler swallows
// size events, so the buffer and the layout change only through set_geometry and set_size.
vesk_embedded_window::vesk_embedded_window(wxWindow *parent, wxWindowID id, const wxPoint &position,
                                           const wxSize &size, long style, const wxString &name)
    : wxWindow(parent, id, position, size, style | wxFULL_REPAINT_ON_RESIZE, name) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  // The buffer is at least 1×1 even when the window is created with a zero or default size.
  buffer.create(size.GetWidth() < 1 ? 1 : size.GetWidth(), size.GetHeight() < 1 ? 1 : size.GetHeight());
  Bind(wxEVT_PAINT, &vesk_embedded_window::on_paint, this);
  Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent &) {});
  Bind(wxEVT_SIZE, [](wxSizeEvent &) {});
  Bind(wxEVT_SET_FOCUS, &vesk_embedded_window::on_focus, this);
}

// Leaving the animation list here stops the list from stepping a window that is being destroyed.
vesk_embedded_window::~vesk_embedded_window() { remove_animation(this); }

// True only when the size differs and the buffer was made again; a move alone returns false.
bool vesk_embedded_window::resize_buffer(int width, int height) {
  if (width == buffer.width() && height == buffer.height())
    return false;
  buffer.create(width, height);
  return true;
}

void vesk_embedded_window::set_geometry(int x, int y, int width, int height) {
  if (width < 1)
    width = 1;
  if (height < 1)
    height = 1;
  bool resized = resize_buffer(width, height);
  wxPoint now = GetPosition();
  // An x or y of -1 keeps the current coordinate. The flag stops the toolkit from reading a value
  // of -1 as "use the default".
  SetSize(x == -1 ? now.x : x, y == -1 ? now.y : y, width, height, wxSIZE_ALLOW_MINUS_ONE);
  // layout gets 1 only when the buffer was remade, so a panel can tell a real resize from a move.
  layout(resized ? 1 : 0);
}

void vesk_embedded_window::set_size(int width, int height) {
  if (width < 1)
    width = 1;
  if (height < 1)
    height = 1;
  bool resized = resize_buffer(width, height);
  SetSize(width, height);
  layout(resized ? 1 : 0);
}

// The window joins the animation list, so animate_flash is called with elapsed milliseconds. It
// redraws only when the flash state says its look has changed.
void vesk_embedded_window::start_flash() {
  bool redraw = flash_state.start();
  add_animation(this);
  if (redraw)
    refresh();
}

// The value flash_state.step returns is passed back unchanged to the animation list.
int vesk_embedded_window::animate_flash(int ms) {
  bool redraw = false;
  int more = flash_state.step(ms, &redraw);
  if (redraw)
    refresh();
  return more;
}

// The paint DC is made even when the window is hidden, because a paint handler must create one for
// the toolkit to treat the paint as done.
void vesk_embedded_window::on_paint(wxPaintEvent &) {
  wxPaintDC dc(this);
  if (!IsShown())
    return;
  paint(buffer);
  blitter.blit(dc, buffer);
}

// Skip lets the toolkit's own focus handling run after the transfer.
void vesk_embedded_window::on_focus(wxFocusEvent &event) {
  transfer_focus_main(this);
  event.Skip();
}
