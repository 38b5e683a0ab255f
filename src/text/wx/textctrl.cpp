// Scrollback window: size to the buffer, mouse to the selector, repaint from the lines.
#include "text/wx/textctrl.h"

#include "config/settings.h"
#include "text/text_buffer.h"
#include "text/wx/ansi_display.h"
#include "text/wx/clipboard.h"

vesk_textctrl::vesk_textctrl(vesk_ansi_display *owner, vesk_text_buffer &text)
    : vesk_embedded_window(owner, wxID_ANY, wxPoint(0, 0), wxSize(1, 1), wxBORDER_NONE), selector(text, *this),
      text(text) {
  Bind(wxEVT_MOUSEWHEEL, &vesk_textctrl::on_wheel, this);
  for (const wxEventTypeTag<wxMouseEvent> &type :
       {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MOTION, wxEVT_RIGHT_DOWN, wxEVT_MIDDLE_DOWN})
    Bind(type, &vesk_textctrl::on_mouse, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent &) { selector.capture_lost(); });
  // Drawn a band of rows at a time: a screenful of text would otherwise keep a window-sized
  // picture and its screen copy, the largest of the client's.
  paint_in_bands();
}

void vesk_textctrl::accessible_info(vesk_accessible_info &info) {
  info.role = vesk_access_role::terminal;
  // Named after its display ("Main output", a channel's or popup's name).
  info.name = GetParent() ? GetParent()->GetName().utf8_string() : std::string();
}

void vesk_textctrl::layout(int) {
  text.on_size(panel_width(), panel_height());
  refresh();
}

void vesk_textctrl::paint(vesk_bitmap &bitmap) { text.repaint_internal(bitmap); }

void vesk_textctrl::paint_band(vesk_bitmap &band, int top) { text.repaint_internal(band, top); }

// Whole lines per band, the bands on the lines' grid: a line cut by a band edge would be drawn
// twice, once in each band.
int vesk_textctrl::band_rows() const {
  const int h = text.get_line_height();
  return h > 0 && h <= 64 ? 64 / h * h : 64;
}

int vesk_textctrl::band_origin() const {
  const int h = text.get_line_height();
  if (h <= 0 || h > 64 || text.top_anchored)
    return 0;
  // Bottom-anchored lines start at rows (client height - h - 1) - k h.
  int first = (panel_height() - h - 1) % h;
  if (first < 0)
    first += h;
  return first > 0 ? first - h : 0;
}

int vesk_textctrl::animate(int ms) {
  int flashing = animate_flash(ms);
  selector.counter.advance(ms);
  // Colour flashes advance one step per tick, whatever the counter did; once the last is over
  // the background goes back to the base. The autoscroll repaints what it scrolls by itself.
  vesk_color shown = text.get_background();
  const bool changed = color_flashes.tick(text.get_base_background(), &shown);
  text.set_background(shown);
  selector.autoscroll_tick();
  if (changed)
    refresh();
  return flashing || selector.counter.count > 0;
}

void vesk_textctrl::parse_colorflash(const char *payload) {
  int total = color_flashes.parse_colorflash(payload);
  if (total <= 0)
    return;
  text.set_background(color_flashes.current_flash_color(text.get_base_background()));
  bool idle = selector.counter.count == 0;
  selector.counter.raise_to(total, 15);
  if (idle)
    start_animation();
  refresh();
}

void vesk_textctrl::forward(wxMouseEvent &event, vesk_mouse_input::kind_type kind, int rotation) {
  vesk_mouse_input input;
  input.kind = kind;
  input.x = event.GetX();
  input.y = event.GetY();
  input.left_held = event.LeftIsDown();
  input.any_held = event.ButtonIsDown(wxMOUSE_BTN_ANY);
  input.wheel_rotation = rotation;
  selector.mouse_event_handler(input);
}

void vesk_textctrl::on_wheel(wxMouseEvent &event) {
  // One notch is one call, whatever the device's delta.
  wheel_rest += event.GetWheelRotation();
  int delta = event.GetWheelDelta() > 0 ? event.GetWheelDelta() : 120;
  bool moved = false;
  while (wheel_rest >= delta) {
    wheel_rest -= delta;
    forward(event, vesk_mouse_input::wheel, 1);
    moved = true;
  }
  while (wheel_rest <= -delta) {
    wheel_rest += delta;
    forward(event, vesk_mouse_input::wheel, -1);
    moved = true;
  }
  if (!moved)
    forward(event, vesk_mouse_input::wheel, 0);
}

void vesk_textctrl::on_mouse(wxMouseEvent &event) {
  const wxEventType type = event.GetEventType();
  if (type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK) {
    forward(event, vesk_mouse_input::left_down);
  } else if (type == wxEVT_LEFT_UP) {
    forward(event, vesk_mouse_input::left_up);
  } else if (type == wxEVT_MOTION) {
    forward(event, vesk_mouse_input::motion);
  } else {
    forward(event, type == wxEVT_RIGHT_DOWN ? vesk_mouse_input::right_down : vesk_mouse_input::middle_down);
    transfer_focus_main(this);
  }
  event.Skip();
}

void vesk_textctrl::set_clipboard_data(const char *bytes) { ::set_clipboard_data(wxString::From8BitData(bytes).ToStdWstring()); }

void (*vesk_textctrl::open_url_handler)(const char *url) = nullptr;

void vesk_textctrl::open_url(const char *url) {
  if (open_url_handler)
    open_url_handler(url);
}

void vesk_textctrl::capture_mouse() {
  if (!HasCapture())
    CaptureMouse();
}

void vesk_textctrl::release_mouse() {
  if (HasCapture())
    ReleaseMouse();
}

void vesk_textctrl::start_animation() { add_animation(this); }

bool vesk_textctrl::url_hotlinking() { return vesk_config::get_url_hotlinking() != 0; }
