// vesk_textctrl: the scrollback window. It owns no text itself: the display's text buffer holds
// the lines, this window forwards its size and mouse to it and blits what it draws. Mouse
// selection and link clicks are the engine selector's; this window holds the clipboard and capture.
#pragma once

#include "ui/wx/embedded_window.h"
#include "text/color_flash.h"
#include "text/text_reader.h"
#include "text/text_selection.h"

class vesk_ansi_display;
class vesk_text_buffer;

class vesk_textctrl : public vesk_embedded_window, public vesk_selection_host {
public:
  vesk_textctrl(vesk_ansi_display *owner, vesk_text_buffer &text);

  void layout(int resized) override;
  void paint(vesk_bitmap &bitmap) override;
  int animate(int ms) override;

protected:
  void paint_band(vesk_bitmap &band, int top) override;
  int band_rows() const override;
  int band_origin() const override;

public:

  // vesk_selection_host
  void set_clipboard_data(const char *text) override;
  void open_url(const char *url) override;
  void capture_mouse() override;
  void release_mouse() override;
  void start_animation() override;
  bool url_hotlinking() override;

  // The "colorflash" event: starts a flash of the background (the first step shows at once).
  void parse_colorflash(const char *payload);

  // On the accessibility bus: a terminal whose text is the server's lines, caret at the end.
  void accessible_info(vesk_accessible_info &info) override;
  bool accessible_has_text() override { return true; }
  int64_t accessible_text_length() override { return reader.length(); }
  int64_t accessible_text_dropped() override { return reader.dropped(); }
  void accessible_text(int64_t start, int64_t end, std::string &out) override { reader.read(start, end, out); }
  void accessible_line(int64_t offset, int64_t *start, int64_t *end) override {
    reader.line_bounds(offset, start, end);
  }

  vesk_text_selector selector;
  vesk_color_flash_list color_flashes;
  // Where clicked links go: the main window's open_url, set when it is built.
  static void (*open_url_handler)(const char *url);

private:
  void on_wheel(wxMouseEvent &event);
  void on_mouse(wxMouseEvent &event);
  void forward(wxMouseEvent &event, vesk_mouse_input::kind_type kind, int rotation = 0);

  vesk_text_buffer &text;
  vesk_text_reader reader{text};
  int wheel_rest = 0;
};
