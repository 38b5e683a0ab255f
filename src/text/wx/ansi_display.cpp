// The display window: lays out scroll bar and scrollback, draws the frame, routes scroll events.
#include "text/wx/ansi_display.h"

#include "text/wx/find_bar.h"
#include "text/wx/textctrl.h"

vesk_ansi_display::vesk_ansi_display(wxWindow *parent, wxWindowID id, const wxString &name)
    : vesk_embedded_window(parent, id, wxDefaultPosition, wxSize(100, 100), wxBORDER_NONE, name),
      interpreter(text) {
  // The buffer reports through this observer: refresh_text, set_scrollbar, following_changed and
  // refresh_display all come back to this display.
  text.observer = this;
  // The scrollback and the scroll bar cover all but the frame.
  paint_in_bands();
  textctrl = new vesk_textctrl(this, text);
  scrollbar = new wxScrollBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSB_VERTICAL, wxDefaultValidator,
                              "scrollBar");
  // Every scroll bar event type ends in on_scroll, which reads only the new position.
  scrollbar->Bind(wxEVT_SCROLL_TOP, &vesk_ansi_display::on_scroll, this);
  scrollbar->Bind(wxEVT_SCROLL_BOTTOM, &vesk_ansi_display::on_scroll, this);
  scrollbar->Bind(wxEVT_SCROLL_LINEUP, &vesk_ansi_display::on_scroll, this);
  scrollbar->Bind(wxEVT_SCROLL_LINEDOWN, &vesk_ansi_display::on_scroll, this);
  scrollbar->Bind(wxEVT_SCROLL_PAGEUP, &vesk_ansi_display::on_scroll, this);
  scrollbar->Bind(wxEVT_SCROLL_PAGEDOWN, &vesk_ansi_display::on_scroll, this);
  scrollbar->Bind(wxEVT_SCROLL_THUMBTRACK, &vesk_ansi_display::on_scroll, this);
  scrollbar->Bind(wxEVT_SCROLL_THUMBRELEASE, &vesk_ansi_display::on_scroll, this);
  scrollbar->Bind(wxEVT_SCROLL_CHANGED, &vesk_ansi_display::on_scroll, this);
  interpreter.reset_attributes();
}

// Members are destroyed after this body, so the buffer's pointer back to this display is cleared
// first.
vesk_ansi_display::~vesk_ansi_display() { text.observer = nullptr; }

int vesk_ansi_display::scrollbar_width() const {
  int w = scrollbar ? scrollbar->GetBestSize().GetWidth() : 0;
  // The width is never below 1, e.g. a missing scroll bar or a best width of 0 both give 1.
  return w < 1 ? 1 : w;
}

int vesk_ansi_display::scrollbar_min_height() const { return scrollbar ? scrollbar->GetBestSize().GetHeight() : 0; }

void vesk_ansi_display::set_font(const vesk_glyph_font *font, bool compact_mode) {
  interpreter.set_font(font, compact_mode);
  text.update_scrollbar();
  refresh_all();
}

void vesk_ansi_display::show_scrollbar(bool on) {
  // A new layout runs only when the interpreter reports that the setting changed.
  if (interpreter.show_scrollbar(on))
    layout(0);
}

void vesk_ansi_display::refresh_all() {
  refresh();
  if (textctrl)
    textctrl->refresh();
}

void vesk_ansi_display::open_find() {
  if (!find_bar) {
    // The bar is made on the first open and kept; its relayout hook lets it claim or give back
    // rows when it shows or hides.
    find_bar = new vesk_find_bar(this, text);
    find_bar->relayout = [this]() { layout(0); };
  }
  find_bar->open();
}

int vesk_ansi_display::text_area_height() const {
  if (!find_bar || !find_bar->IsShown())
    return panel_height();
  // The bar takes its best height off the panel, e.g. 300 - 28 leaves 272 rows; a taller bar still
  // leaves 1.
  const int rest = panel_height() - find_bar->GetBestSize().GetHeight();
  return rest > 1 ? rest : 1;
}

void vesk_ansi_display::layout(int) {
  int w = panel_width(), h = text_area_height();
  if (find_bar && find_bar->IsShown())
    find_bar->SetSize(0, h, w, panel_height() - h);
  // The interpreter places the frame, scroll bar and scrollback within the rows above the find
  // bar.
  vesk_display_layout geometry = interpreter.layout(w, h, scrollbar_width(), scrollbar_min_height());
  // Hidden before it takes a size it cannot be laid out in, sized before it shows.
  if (!geometry.scrollbar_shown)
    scrollbar->Show(false);
  scrollbar->SetSize(geometry.scrollbar_x, geometry.scrollbar_y, geometry.scrollbar_width, geometry.scrollbar_height);
  if (geometry.scrollbar_shown)
    scrollbar->Show(true);
  textctrl->set_geometry(geometry.text_x, geometry.text_y, geometry.text_width, geometry.text_height);
  // The scroll bar is set again once the scrollback has its new size.
  text.update_scrollbar();
  refresh_all();
}

void vesk_ansi_display::paint(vesk_bitmap &bitmap) { paint_band(bitmap, 0); }

void vesk_ansi_display::paint_band(vesk_bitmap &band, int top) {
  band.Clear(vesk_black);
  // The frame is drawn per band, with the flash count that decides whether it is lit.
  interpreter.paint_frame(band, panel_width(), text_area_height(), scrollbar_width(), flash_state.count, top);
}

int vesk_ansi_display::animate(int ms) {
  bool redraw = false;
  // Returning 0 once the flash is over takes the display off the animation list.
  int more = flash_state.step(ms, &redraw);
  if (redraw) {
    refresh();
    text.update_scrollbar();
  }
  return more;
}

void vesk_ansi_display::refresh_text() {
  if (textctrl) {
    textctrl->refresh();
    textctrl->accessible_text_grew();
  }
}

void vesk_ansi_display::set_scrollbar(int position, int thumb_size, int range, int page_size) {
  // The last argument repaints the bar at once.
  scrollbar->SetScrollbar(position, thumb_size, range, page_size, true);
}

void vesk_ansi_display::following_changed() {
  refresh();
  if (following_watcher)
    following_watcher->Refresh(false);
}

void vesk_ansi_display::on_scroll(wxScrollEvent &event) {
  // The buffer scrolls to the new position; the keyboard then goes back to the main window, or to
  // this display when that transfer fails.
  text.scrollbar_moved(event.GetPosition());
  if (!transfer_focus_main(this))
    SetFocus();
}
