// The function-key bar as real buttons through log-ins and disconnects (the defined flag alone
// picks face and labels), and server names in the panels' tooltips read as other server text is.
#include "drawing/themes.h"
#include "drawing/wx/wx_font.h"
#include "panels/wx/button_bars.h"
#include "panels/wx/group_display.h"

#include <gtest/gtest.h>

#include <ostream>
#include <wx/app.h>
#include <wx/frame.h>

void PrintTo(const vesk_color &c, std::ostream *os) { *os << "(" << c.red << ", " << c.green << ", " << c.blue << ")"; }

namespace {

void settle() {
  for (int i = 0; i < 10; i++) {
    wxTheApp->Yield(true);
    wxMilliSleep(10);
  }
}

struct Panels : testing::Test {
  static void SetUpTestSuite() {
    init_themes();
    vesk_create_program_fonts();
  }
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "panels", wxPoint(0, 0), wxSize(500, 300));
    frame->Show();
    settle();
  }
  void TearDown() override {
    frame->Destroy();
    settle();
  }
  wxFrame *frame = nullptr;
};

// What a function-key button shows: the face in its lower right corner, and whether anything but
// the face is drawn in its lower half (where the label lines go; the caption sits at the top).
struct fkey_look {
  vesk_color face;
  bool label;
};

fkey_look look_of(vesk_fkey_button *button) {
  vesk_bitmap shown(button->panel_width(), button->panel_height());
  button->paint(shown);
  const int w = shown.width(), h = shown.height();
  fkey_look look{shown.get_pixel(w - 4, h - 4), false};
  for (int y = h / 2; y < h - 2; y++)
    for (int x = 2; x < w - 2; x++)
      look.label = look.label || shown.get_pixel(x, y) != look.face;
  return look;
}

TEST_F(Panels, FunctionKeysFollowTheirDefinedFlagThroughLogInsAndDisconnects) {
  vesk_fkey_manager bar(frame);
  bar.set_geometry(0, 0, 400, 46);
  bar.set_visible(1);
  const vesk_color enabled = current_button_theme().group_face(VESK_SET_HIGHLIGHT);
  const vesk_color disabled = current_button_theme().group_face(VESK_SET_DISABLED);
  ASSERT_NE(enabled, disabled);
  auto expect = [&](int key, const vesk_color &face, bool label, const char *when) {
    fkey_look look = look_of(bar.buttons[key - 1]);
    EXPECT_EQ(look.face, face) << "F" << key << " " << when;
    EXPECT_EQ(look.label, label) << "F" << key << " " << when;
  };

  // Log-in: keys the server has not labelled yet have the enabled face all the same.
  bar.set_enabled(true);
  expect(2, enabled, false, "unlabelled after log-in");
  bar.setup_button(1, "Cast magic");
  bar.setup_button(3, "Look");
  expect(1, enabled, true, "labelled");
  // The server clears F3.
  bar.setup_button(3, "");
  expect(3, disabled, false, "cleared");

  // The end of the connection: no key keeps its label or the enabled face.
  bar.set_enabled(false);
  for (int key = 1; key <= VESK_FKEY_COUNT; key++)
    expect(key, disabled, false, "after the disconnect");

  // The next log-in enables every key again, the one the server cleared included.
  bar.set_enabled(true);
  for (int key = 1; key <= VESK_FKEY_COUNT; key++)
    expect(key, enabled, key == 1, "at the next log-in");
}

TEST_F(Panels, GroupTooltipsReadNamesAsServerText) {
  const struct {
    const char *payload;
    wxString tooltip;
  } cases[] = {
      {"10 10 10 10 10 10 Zo\xc3\xab\n", wxString::FromUTF8("Status for group member 'Zo\xc3\xab'.")},
      // Not UTF-8: one character per byte, as popup titles and channel names are read.
      {"10 10 10 10 10 10 Caf\xe9\n", wxString::FromUTF8("Status for group member 'Caf\xc3\xa9'.")},
  };
  vesk_group_display *group = new vesk_group_display(frame, "group display");
  group->set_geometry(0, 0, 160, 100);
  for (const auto &c : cases) {
    group->parse_update(c.payload);
    wxMouseEvent motion(wxEVT_MOTION);
    motion.SetEventObject(group);
    motion.m_x = 10;
    motion.m_y = 2;
    group->GetEventHandler()->ProcessEvent(motion);
    EXPECT_EQ(group->GetToolTipText(), c.tooltip) << c.payload;
  }
}

} // namespace
