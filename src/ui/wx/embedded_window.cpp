// Panel base: paint into the back buffer, then one blit; sizes change only through set_geometry.
#include "ui/wx/embedded_window.h"

#include "support/log.h"

#include <algorithm>
#include <wx/dcclient.h>

// The window style adds wxFULL_REPAINT_ON_RESIZE, and the size is clamped to at least 1 x 1 before
// the back buffer is made, so a panel created at 0 x 30 starts with a 1 x 30 buffer until
// set_geometry or set_size gives it its real size.
vesk_embedded_window::vesk_embedded_window(wxWindow *parent, wxWindowID id, const wxPoint &position,
                                           const wxSize &size, long style, const wxString &name)
    : wxWindow(parent, id, position, size, style | wxFULL_REPAINT_ON_RESIZE, name) {
  // With the paint background style and the empty erase handler below, the toolkit never clears
  // the window itself: the blit of the back buffer is the only thing that puts pixels on it.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  client_w = size.GetWidth() < 1 ? 1 : size.GetWidth();
  client_h = size.GetHeight() < 1 ? 1 : size.GetHeight();
  buffer.create(client_w, client_h);
  Bind(wxEVT_PAINT, &vesk_embedded_window::on_paint, this);
  Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent &) {});
  // Size events are swallowed: the buffer and the layout change only through set_geometry and
  // set_size, never through the toolkit's own resize.
  Bind(wxEVT_SIZE, [](wxSizeEvent &) {});
  Bind(wxEVT_SET_FOCUS, &vesk_embedded_window::on_focus, this);
  // Runs after the wxWindow base constructor, so the GTK widget that attach_accessible hooks
  // already exists.
  attach_accessible(this);
}

vesk_embedded_window::~vesk_embedded_window() {
  // Leaves the animation list and clears the keyboard visitor, so that neither an animation step
  // nor a later keyboard move reaches this panel once it is destroyed.
  remove_animation(this);
  if (vesk_keyboard_visitor() == this)
    vesk_keyboard_visit(nullptr);
}

// Shrinks the back buffer to one band of full width: an 800 x 600 panel with the default 64 rows
// keeps an 800 x 64 buffer.
void vesk_embedded_window::paint_in_bands() {
  banded = true;
  buffer.create(client_w, band_rows());
}

// False when the size is unchanged, which makes the caller pass 0 to layout; the stored size
// changes even when the buffer is dropped instead of remade.
bool vesk_embedded_window::resize_buffer(int new_width, int new_height) {
  if (new_width == client_w && new_height == client_h)
    return false;
  client_w = new_width;
  client_h = new_height;
  // A hidden panel never paints: its pixels wait for the paint after it is shown again.
  if (shown_in_window())
    buffer.create(client_w, banded ? band_rows() : client_h);
  else
    buffer.destroy();
  return true;
}

// Only the ancestors below the top-level window are checked; the top-level window's own shown
// state is not.
bool vesk_embedded_window::shown_in_window() const {
  for (const wxWindow *w = this; w && !w->IsTopLevel(); w = w->GetParent())
    if (!w->IsShown())
      return false;
  return true;
}

// Recurses only through direct children that are embedded panels, so a panel sitting under some
// other kind of child window is not reached.
void vesk_embedded_window::drop_pixels() {
  buffer.destroy();
  blitter.release();
  // Panels inside a hidden panel (a display's scrollback) are hidden with it.
  for (wxWindow *child : GetChildren())
    if (auto *panel = dynamic_cast<vesk_embedded_window *>(child))
      panel->drop_pixels();
}

// Remakes the buffer when it is missing or its size no longer matches the panel (or the band); the
// true result tells the caller the buffer still has to be painted.
bool vesk_embedded_window::ensure_buffer() {
  const int rows = banded ? band_rows() : client_h;
  if (buffer.is_ok() && buffer.width() == client_w && buffer.height() == rows)
    return false;
  buffer.create(client_w, rows);
  return true;
}

// Hiding drops the pixels even when the window was already hidden; the return value is
// wxWindow::Show's own.
bool vesk_embedded_window::Show(bool show) {
  const bool changed = wxWindow::Show(show);
  if (!show)
    drop_pixels();
  return changed;
}

// An existing buffer is returned as it was last painted; only a freshly made one is painted here,
// and a banded panel gets the band starting at row 0, not at band_origin.
vesk_bitmap &vesk_embedded_window::back_buffer() {
  if (ensure_buffer()) {
    if (banded)
      paint_band(buffer, 0);
    else
      paint(buffer);
  }
  return buffer;
}

// A coordinate of -1 is replaced by the current one; wxSIZE_ALLOW_MINUS_ONE then makes wx take the
// values as given, so a real position of -1 is not read as keep.
void vesk_embedded_window::set_geometry(int x, int y, int width, int height) {
  if (width < 1)
    width = 1;
  if (height < 1)
    height = 1;
  bool resized = resize_buffer(width, height);
  wxPoint now = GetPosition();
  SetSize(x == -1 ? now.x : x, y == -1 ? now.y : y, width, height, wxSIZE_ALLOW_MINUS_ONE);
  layout(resized ? 1 : 0);
}

// Like set_geometry, but the position is left to wx; layout again gets 1 only when the size
// actually changed.
void vesk_embedded_window::set_size(int width, int height) {
  if (width < 1)
    width = 1;
  if (height < 1)
    height = 1;
  bool resized = resize_buffer(width, height);
  SetSize(width, height);
  layout(resized ? 1 : 0);
}

// The panel joins the animation list at every start; it repaints now only when starting the flash
// changed what is drawn.
void vesk_embedded_window::start_flash() {
  bool redraw = flash_state.start();
  add_animation(this);
  if (redraw)
    refresh();
}

// The step's result goes back to the animation driver unchanged; a repaint is asked for only when
// the step changed the frame.
int vesk_embedded_window::animate_flash(int ms) {
  bool redraw = false;
  int more = flash_state.step(ms, &redraw);
  if (redraw)
    refresh();
  return more;
}

// A hidden panel returns without painting; otherwise the words are rechecked at every paint,
// before any pixels are drawn.
void vesk_embedded_window::on_paint(wxPaintEvent &) {
  if (!IsShown())
    return;
  // A panel repaints when what it shows changes: its words may have too.
  accessible_changed();
  // The result is ignored: the whole picture is painted right after, whether the buffer was remade
  // or not.
  ensure_buffer();
  if (!banded) {
    wxPaintDC dc(this);
    paint(buffer);
    blitter.blit(dc, buffer);
    return;
  }
  // The draw callback always answers true, so every band that meets the uncovered area is painted
  // and blitted.
  vesk_paint_uncovered_bands(this, client_h, band_rows(), band_origin(), buffer, blitter, [this](int top) {
    paint_band(buffer, top);
    return true;
  });
}

// Band tops fall on the grid origin + n*rows; the first is the grid line at or above the update's
// top. With origin -10, 64 rows and an update starting at row 100: (100 + 10) / 64 = 1, so the
// first top is 54, then 118, and so on until the bottom.
void vesk_paint_uncovered_bands(wxWindow *window, int height, int rows, int origin, const vesk_bitmap &band,
                                vesk_screen_blitter &blitter, const std::function<bool(int top)> &draw) {
  // Shown child panels paint themselves, so their rectangles are taken out; a non-panel child is
  // painted over.
  wxRegion uncovered(window->GetUpdateRegion());
  for (wxWindow *child : window->GetChildren())
    if (!child->IsTopLevel() && child->IsShown() && dynamic_cast<vesk_embedded_window *>(child))
      uncovered.Subtract(child->GetRect());
  if (uncovered.IsEmpty())
    return;
  // Only the bounding box is used: bands run across the whole box, including covered pixels that
  // lie inside it.
  const wxRect update = uncovered.GetBox();
  wxPaintDC dc(window);
  // Clamped to the panel height, so a paint area reaching below the panel draws no band past its
  // last row.
  const int bottom = std::min(height, update.GetBottom() + 1);
  for (int top = origin + (std::max(update.GetTop(), 0) - origin) / rows * rows; top < bottom; top += rows) {
    if (!draw(top))
      return;
    blitter.blit(dc, band, 0, top);
  }
}

// A panel taking focus sends the keys back home, unless a keyboard move put them on this very
// panel; Skip keeps the default focus handling.
void vesk_embedded_window::on_focus(wxFocusEvent &event) {
  if (vesk_keyboard_visitor() != this)
    transfer_focus_main(this);
  event.Skip();
}

vesk_keyboard_home *vesk_keyboard_home_window = nullptr;

namespace {

// The window a keyboard move gave the keys to; null while they belong to the input line.
wxWindow *visitor = nullptr;
// Nonzero only while vesk_keyboard_press runs a click; a counter, so that a nested press still
// counts.
int keyboard_pressing = 0;

} // namespace

wxWindow *vesk_keyboard_visitor() { return visitor; }

// The visitor is set before SetFocus, so the focus event sees this window as the visitor and
// leaves the keys there.
void vesk_keyboard_visit(wxWindow *window) {
  visitor = window;
  if (window)
    window->SetFocus();
}

// The visitor is cleared first, so the focus moves that take_keyboard causes are not treated as a
// visit.
void vesk_keyboard_go_home() {
  visitor = nullptr;
  if (vesk_keyboard_home_window)
    vesk_keyboard_home_window->take_keyboard();
}

// A window with no click action is ignored; while the click runs, transfer_focus_main answers 1
// without moving the keys, provided a visitor is set.
void vesk_keyboard_press(vesk_accessible_source *window) {
  if (!window || !window->accessible_can_click())
    return;
  keyboard_pressing++;
  window->accessible_click();
  keyboard_pressing--;
}

// Example: a click on a panel inside the home window clears the visitor, hands the keys to the
// input line and tells the bus, answering 1; the same click inside a dialog stops at the dialog
// and answers 0.
int transfer_focus_main(wxWindow *window) {
  if (!window) {
    if (vesk_debug_level > 1)
      format_message("Error in transfer_focus_main() - null w?\n");
    return 0;
  }
  if (keyboard_pressing && visitor)
    return 1;
  vesk_keyboard_home *home = vesk_keyboard_home_window;
  for (wxWindow *w = window; w; w = w->GetParent()) {
    if (home && w == home->home_window()) {
      visitor = nullptr;
      home->take_keyboard();
      vesk_accessible_focus_returned(window);
      return 1;
    }
    if (w->IsTopLevel())
      return 0;
  }
  // Reached only when the walk ran out of parents without finding any top-level window.
  if (window->GetParent())
    window->GetParent()->SetFocus();
  return 0;
}
