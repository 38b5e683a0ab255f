// Panel base and the text display as real windows: geometry rules, the paint path from the
// engine's bitmap to the screen, and coloured server text read back from the window.
#include "ui/wx/embedded_window.h"
#include "drawing/wx/wx_font.h"
#include "text/wx/ansi_display.h"
#include "text/wx/textctrl.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>

namespace {

// A panel that counts its layout calls, records the last resize flag it was given and fills its
// whole bitmap with `colour`, so any pixel read back from the screen can be checked against one
// known colour.
struct plain_panel : vesk_embedded_window {
  int layouts = 0, last_resized = -1;
  vesk_color colour{10, 200, 30};
  explicit plain_panel(wxWindow *parent) : vesk_embedded_window(parent, wxID_ANY, wxPoint(5, 6), wxSize(40, 30)) {}
  // The tests below show the flag's meaning: 1 after the size changed and the back buffer was
  // rebuilt, 0 when the size stayed the same.
  void layout(int resized) override {
    layouts++;
    last_resized = resized;
  }
  void paint(vesk_bitmap &bitmap) override { bitmap.Clear(colour); }
  // True while either a back buffer bitmap exists or the blitter holds a screen surface; hiding is
  // expected to release both.
  bool keeps_pixels() const { return buffer.is_ok() || blitter.surface(); }
};

// What a window shows, read through a copy of its client area.
wxImage grab(wxWindow *window) {
  // Copies the client area through a client DC into a 24-bit memory bitmap; the bitmap is
  // deselected from the memory DC before ConvertToImage, as wxWidgets requires.
  wxClientDC client(window);
  wxSize size = window->GetClientSize();
  wxBitmap copy(size.GetWidth(), size.GetHeight(), 24);
  wxMemoryDC memory(copy);
  memory.Blit(0, 0, size.GetWidth(), size.GetHeight(), &client, 0, 0);
  memory.SelectObject(wxNullBitmap);
  return copy.ConvertToImage();
}

// About 200 ms of yielding, so pending paint, size and destroy events run before pixels are read
// or the next test begins.
void settle() {
  for (int i = 0; i < 20; i++) {
    wxTheApp->Yield(true);
    wxMilliSleep(10);
  }
}

} // namespace

TEST(EmbeddedWindow, GeometryRules) {
  wxFrame *frame = new wxFrame(nullptr, wxID_ANY, "t", wxPoint(0, 0), wxSize(300, 200));
  plain_panel *panel = new plain_panel(frame);
  // The 40x30 size given at construction already sizes the back buffer.
  EXPECT_EQ(panel->back_buffer().width(), 40);
  // x = -1 keeps the old x of 5, and width 0 is raised to 1, so the buffer becomes 1x15 and layout
  // reports a resize.
  panel->set_geometry(-1, 20, 0, 15);
  EXPECT_EQ(panel->GetPosition().x, 5) << "-1 keeps the x coordinate";
  EXPECT_EQ(panel->GetPosition().y, 20);
  EXPECT_EQ(panel->GetSize().GetWidth(), 1) << "a width of 0 becomes 1";
  EXPECT_EQ(panel->back_buffer().width(), 1);
  EXPECT_EQ(panel->back_buffer().height(), 15);
  EXPECT_EQ(panel->last_resized, 1);
  // The size asked for is again 1x15, so layout runs with 0; y = -1 keeps 20, and x moves to 50.
  panel->set_geometry(50, -1, 1, 15);
  EXPECT_EQ(panel->GetPosition().y, 20);
  EXPECT_EQ(panel->last_resized, 0) << "same size: the back buffer is kept";
  // set_size touches only the size; x stays at 50 from the call above.
  panel->set_size(60, 40);
  EXPECT_EQ(panel->back_buffer().width(), 60);
  EXPECT_EQ(panel->GetPosition().x, 50);
  frame->Destroy();
  settle();
}

TEST(EmbeddedWindow, PaintReachesTheScreen) {
  wxFrame *frame = new wxFrame(nullptr, wxID_ANY, "t", wxPoint(0, 0), wxSize(300, 200));
  plain_panel *panel = new plain_panel(frame);
  frame->Show();
  // At 80x50, (40,25) is the middle pixel and (79,49) the last one, so both must show the paint
  // colour 10,200,30.
  panel->set_geometry(10, 10, 80, 50);
  panel->refresh();
  settle();
  wxImage shown = grab(panel);
  ASSERT_TRUE(shown.IsOk());
  EXPECT_EQ(shown.GetRed(40, 25), 10);
  EXPECT_EQ(shown.GetGreen(40, 25), 200);
  EXPECT_EQ(shown.GetBlue(79, 49), 30);
  frame->Destroy();
  settle();
}

TEST(EmbeddedWindow, HiddenPanelKeepsNoPixelsAndShowsAgainAtItsNewSize) {
  wxFrame *frame = new wxFrame(nullptr, wxID_ANY, "t", wxPoint(0, 0), wxSize(300, 200));
  plain_panel *panel = new plain_panel(frame);
  frame->Show();
  panel->set_geometry(10, 10, 80, 50);
  panel->refresh();
  settle();
  ASSERT_TRUE(panel->keeps_pixels());
  panel->Hide();
  EXPECT_FALSE(panel->keeps_pixels()) << "hiding drops the back buffer and the screen image";
  // While hidden, a resize still runs layout and updates the panel's width, but it allocates no
  // bitmap and no surface.
  panel->set_geometry(10, 10, 120, 70);
  EXPECT_FALSE(panel->keeps_pixels()) << "a resize while hidden makes no pixels";
  EXPECT_EQ(panel->last_resized, 1);
  EXPECT_EQ(panel->panel_width(), 120);
  panel->colour = vesk_color(200, 40, 90);
  // Reading the back buffer of a hidden panel paints it on demand at the new 120x70 size, using
  // the colour set just before.
  const vesk_bitmap &read = panel->back_buffer();
  EXPECT_EQ(read.width(), 120) << "a hidden panel's picture is painted for its reader";
  EXPECT_EQ(read.height(), 70);
  EXPECT_TRUE(read.get_pixel(119, 69) == vesk_color(200, 40, 90));
  // Hiding again drops the buffer that the read filled, so the next show must paint with the new
  // colour 30,220,160.
  panel->Hide();
  panel->colour = vesk_color(30, 220, 160);
  panel->Show();
  panel->refresh();
  settle();
  wxImage shown = grab(panel);
  ASSERT_TRUE(shown.IsOk());
  EXPECT_EQ(shown.GetWidth(), 120);
  EXPECT_EQ(shown.GetRed(119, 69), 30);
  EXPECT_EQ(shown.GetGreen(119, 69), 220);
  EXPECT_EQ(shown.GetBlue(60, 35), 160);
  EXPECT_EQ(panel->back_buffer().height(), 70);
  // A panel inside a hidden panel (a display's scrollback) keeps none either, and paints again
  // when its parent is shown.
  plain_panel *inner = new plain_panel(panel);
  // The inner panel is placed inside `panel`; it gets pixels only after it is refreshed while its
  // parent is visible.
  inner->set_geometry(5, 5, 40, 30);
  inner->refresh();
  settle();
  ASSERT_TRUE(inner->keeps_pixels());
  panel->Hide();
  EXPECT_FALSE(inner->keeps_pixels());
  inner->set_geometry(5, 5, 44, 30);
  EXPECT_FALSE(inner->keeps_pixels()) << "its parent is hidden";
  panel->Show();
  inner->refresh();
  settle();
  EXPECT_TRUE(inner->keeps_pixels());
  frame->Destroy();
  settle();
}

TEST(AnsiDisplay, ServerColoursAndTheFrameShowInTheWindow) {
  // The program fonts must exist before vesk_main_text_font is handed to the display.
  vesk_create_program_fonts();
  wxFrame *frame = new wxFrame(nullptr, wxID_ANY, "t", wxPoint(0, 0), wxSize(500, 300));
  vesk_ansi_display *display = new vesk_ansi_display(frame, wxID_ANY);
  display->set_font(vesk_main_text_font);
  frame->Show();
  display->set_geometry(0, 0, 480, 260);
  const char text[] = "\x1b[1m\x1b[33mMMMMMMMMMMMMMMMMMMMM\x1b[0m\n";
  // sizeof counts the terminating NUL, so one is subtracted; the bytes set bold and colour 33,
  // print 20 capitals and reset.
  display->process_text_data(text, (int)sizeof text - 1);
  display->refresh_all();
  settle();
  wxImage shown = grab(display->textctrl);
  ASSERT_TRUE(shown.IsOk());
  // Bright yellow of the default scheme (FFFF55) at any glyph coverage keeps red = green = 3 x blue.
  int yellow = 0;
  for (int y = 0; y < shown.GetHeight(); y++)
    for (int x = 0; x < shown.GetWidth(); x++) {
      // For example, FFFF55 gives 255,255,85: r - g = 0 and 3*85 - 255 = 0. A pixel blended to
      // 128,128,43 also passes (3*43 - 128 = 1); the tolerances of 2 and 6 absorb rounding.
      int r = shown.GetRed(x, y), g = shown.GetGreen(x, y), b = shown.GetBlue(x, y);
      yellow += r > 90 && std::abs(r - g) <= 2 && std::abs(3 * b - r) <= 6;
    }
  EXPECT_GT(yellow, 40);
  // The frame: outer white line and grey inner line while following.
  wxImage whole = grab(display);
  // Column 0 is the outer frame line and column 1 the inner one; row 100 lies away from the
  // corners.
  EXPECT_EQ(whole.GetRed(0, 100), 255);
  EXPECT_EQ(whole.GetRed(1, 100), 128);
  // Scrolled back, the frame turns red.
  for (int i = 0; i < 200; i++)
    display->output_text("line\n");
  // After 200 lines of output and text.lock(), the frame is expected to show the scrolled-back
  // colours: red outer line and an inner red of 192.
  display->text.lock();
  display->refresh_all();
  settle();
  whole = grab(display);
  EXPECT_EQ(whole.GetRed(0, 100), 255);
  EXPECT_EQ(whole.GetGreen(0, 100), 0);
  EXPECT_EQ(whole.GetRed(1, 100), 192);
  frame->Destroy();
  settle();
}
