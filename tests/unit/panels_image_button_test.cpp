// Unit tests of the image button engine: the mouse state machine as a table, label fitting and
// the two function-key lines, and the pixels of each look in a fixed synthetic font.
#include "drawing/glyph_font.h"
#include "drawing/themes.h"
#include "panels/image_button.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every colour check reads its expected value from this theme's sets, not from literal colours.
const vesk_button_theme &theme() { return vesk_button_theme_for(VESK_THEME_BLUE); }

// ---- state machine ----

struct step {
  // One mouse event, followed by the state and hover expected after it and whether the reaction
  // sends a command and needs a redraw.
  vesk_button_mouse event;
  int state, hover;
  bool command, redraw;
};

struct machine_case {
  const char *name;
  // Nonzero makes the button latch: it stays down after release.
  int latching;
  int start_state;
  std::vector<step> steps;
};

// Each case starts a fresh model at start_state. In the latching case, a left press gives state 1
// and a command, the release changes nothing, and the other-button press returns to 0 with a
// second command.
TEST(ImageButtonMachine, StepsAsTheMouseMoves) {
  const machine_case cases[] = {
      {"press and release sends once", 0, 0,
       {{vesk_mouse_enter, 0, 1, false, true},
        {vesk_mouse_left_down, 1, 1, true, true},
        {vesk_mouse_left_up, 0, 1, false, true}}},
      {"leave while held springs back, release sends nothing", 0, 0,
       {{vesk_mouse_enter, 0, 1, false, true},
        {vesk_mouse_left_down, 1, 1, true, true},
        {vesk_mouse_leave, 0, 0, false, true},
        {vesk_mouse_left_up, 0, 0, false, false}}},
      {"right press does nothing on a spring button", 0, 0, {{vesk_mouse_other_down, 0, 0, false, false}}},
      {"latch twice ends up with two command events", 1, 0,
       {{vesk_mouse_left_down, 1, 0, true, true},
        {vesk_mouse_left_up, 1, 0, false, false},
        {vesk_mouse_other_down, 0, 0, true, true}}},
      {"latched stays down when the pointer leaves", 1, 1,
       {{vesk_mouse_enter, 1, 1, false, true}, {vesk_mouse_leave, 1, 0, false, true}}},
      {"greyed ignores everything", 0, 2,
       {{vesk_mouse_enter, 2, 0, false, false},
        {vesk_mouse_left_down, 2, 0, false, false},
        {vesk_mouse_other_down, 2, 0, false, false},
        {vesk_mouse_leave, 2, 0, false, false}}},
  };
  for (const machine_case &c : cases) {
    SCOPED_TRACE(c.name);
    vesk_button_model b;
    b.latching = c.latching;
    b.set_state(c.start_state);
    int i = 0;
    for (const step &s : c.steps) {
      // Puts the step index in failure output, since steps share one event type across cases.
      SCOPED_TRACE(i++);
      vesk_button_reaction r = b.mouse(s.event);
      EXPECT_EQ(b.state, s.state);
      EXPECT_EQ(b.hover, s.hover);
      EXPECT_EQ(r.command, s.command);
      // click is expected to match command at every step.
      EXPECT_EQ(r.click, s.command);
      EXPECT_EQ(r.redraw, s.redraw);
    }
  }
}

// Greying a hovered button must clear hover. Labels are kept to 400 characters, and a null label
// becomes empty.
TEST(ImageButtonMachine, GreyingClearsHoverAndLabelsAreCut) {
  vesk_button_model b;
  b.mouse(vesk_mouse_enter);
  b.set_state(VESK_BUTTON_GREYED);
  EXPECT_EQ(b.hover, 0);
  std::string long_label(1000, 'x');
  b.set_label(long_label.c_str());
  EXPECT_EQ(std::string(b.label), std::string(400, 'x'));
  b.set_label(nullptr);
  EXPECT_STREQ(b.label, "");
}

// ---- fitting and the function-key lines ----

TEST(ImageButtonLabels, FittingKeepsAtLeastOneCharacter) {
  vesk_synthetic_font font(6, 10);
  // Two pixels of width are set aside and each 6-pixel glyph takes a cell: (30 - 2) / 6 = 4. A
  // width of 3 still keeps one character. At any width, at most 254 characters are kept.
  EXPECT_EQ(vesk_fit_label(font, "ABCDEFGHIJ", 30), 4); // (30 - 2) / 6
  EXPECT_EQ(vesk_fit_label(font, "ABCDEFGHIJ", 3), 1);
  EXPECT_EQ(vesk_fit_label(font, "", 30), 0);
  std::string very_long(600, 'a');
  EXPECT_EQ(vesk_fit_label(font, very_long.c_str(), 100000), 254);
}

TEST(ImageButtonLabels, FunctionKeyLabelsSplitIntoTwoLines) {
  vesk_synthetic_font font(6, 10);
  struct split_case {
    const char *label;
    // (41 - 2) / 6 = 6 characters per line.
    int width; // 41: six characters fit
    const char *first, *second;
  } cases[] = {
      {"", 41, "", ""},
      {"Look", 41, "Look", ""},
      {"Cast magic", 41, "Cast", "magic"},
      {"Fireballs now", 41, "Fireba", "now"},     // first word longer than the button
      {"ab\tcd\nefgh", 41, "ab cd", "efgh"},      // tabs and newlines are blanks, shown as spaces
      {"Go to the inn", 41, "Go to", "the"},       // second line cut at its earliest blank near the end
      {"Tell everyone", 41, "Tell", "everyo"},
  };
  for (const split_case &c : cases) {
    SCOPED_TRACE(c.label);
    vesk_fkey_lines lines;
    vesk_split_fkey_label(c.label, font, c.width, lines);
    EXPECT_STREQ(lines.first, c.first);
    EXPECT_STREQ(lines.second, c.second);
  }
}

// ---- pixels ----

struct picture_case {
  const char *name;
  // Pointer to member that picks which of the rendered looks a case checks.
  const vesk_bitmap vesk_button_pictures::*picture;
  int latching, highlight;
  int group;      // colour set whose face fills the inside
  bool framed;    // hover looks carry a border in the set's frame colour
};

TEST(ImageButtonPixels, EachLookTakesItsColourSet) {
  vesk_synthetic_font font(6, 10);
  const picture_case cases[] = {
      {"up highlighted", &vesk_button_pictures::up, 0, 1, VESK_SET_HIGHLIGHT, false},
      {"up plain", &vesk_button_pictures::up, 0, 0, VESK_SET_PLAIN, false},
      {"up-hover highlighted", &vesk_button_pictures::up_hover, 0, 1, VESK_SET_HIGHLIGHT_HOVER, true},
      {"up-hover plain", &vesk_button_pictures::up_hover, 0, 0, VESK_SET_PLAIN_HOVER, true},
      {"down pressed", &vesk_button_pictures::down, 0, 1, VESK_SET_PRESSED, false},
      {"down latched", &vesk_button_pictures::down, 1, 1, VESK_SET_LATCHED, false},
      {"down-hover latched", &vesk_button_pictures::down_hover, 1, 1, VESK_SET_LATCHED_HOVER, true},
      {"greyed", &vesk_button_pictures::greyed, 0, 1, VESK_SET_DISABLED, false},
  };
  for (const picture_case &c : cases) {
    SCOPED_TRACE(c.name);
    vesk_button_pictures p;
    // An empty label leaves the centre pixel (20, 10) in the face colour.
    vesk_render_standard(p, 40, 20, "", c.latching, c.highlight, theme(), font);
    const vesk_bitmap &b = p.*(c.picture);
    ASSERT_EQ(b.width(), 40);
    EXPECT_EQ(b.get_pixel(20, 10), theme().group_face(c.group));
    // Hover looks draw their top edge in the set's border colour and leave the corner black; the
    // others draw a bevel on the top edge that differs from the face.
    if (c.framed) {
      EXPECT_EQ(b.get_pixel(10, 0), theme().group_border(c.group));
      EXPECT_EQ(b.get_pixel(0, 0), vesk_black);
    } else {
      EXPECT_NE(b.get_pixel(10, 0), theme().group_face(c.group)); // the bevel
    }
  }
}

// Columns of b that differ from the face colour somewhere between rows y0 and y1.
std::vector<int> inked_columns(const vesk_bitmap &b, const vesk_color &face, int y0, int y1, int x0, int x1) {
  std::vector<int> columns;
  for (int x = x0; x < x1; x++)
    for (int y = y0; y < y1; y++)
      if (b.get_pixel(x, y) != face) {
        columns.push_back(x);
        break;
      }
  return columns;
}

// In 30 pixels only "ABCD" fits, so the wide label must render pixel for pixel like "ABCD". Four
// cells of 6 span 24 pixels, centred at 15: x 3 to 26.
TEST(ImageButtonPixels, WideLabelShowsItsFittingPrefixCentred) {
  vesk_synthetic_font font(6, 10);
  vesk_button_pictures wide, prefix;
  vesk_render_standard(wide, 30, 20, "ABCDEFGHIJ", 0, 1, theme(), font);
  vesk_render_standard(prefix, 30, 20, "ABCD", 0, 1, theme(), font);
  for (int y = 0; y < 20; y++)
    for (int x = 0; x < 30; x++)
      ASSERT_EQ(wide.up.get_pixel(x, y), prefix.up.get_pixel(x, y)) << x << "," << y;
  // Four 6-pixel cells centred: x from 15 - 12 = 3 to 26.
  std::vector<int> ink = inked_columns(wide.up, theme().group_face(VESK_SET_HIGHLIGHT), 2, 18, 2, 28);
  ASSERT_FALSE(ink.empty());
  EXPECT_GE(ink.front(), 3);
  EXPECT_LT(ink.back(), 27);
}

// The caption uses the smaller 4 x 7 font in the top rows, and the label's two lines sit below it.
// An undefined key uses the disabled set's face, drops both label lines and keeps the caption.
TEST(ImageButtonPixels, FunctionKeyShowsCaptionAndTwoLines) {
  vesk_synthetic_font caption(4, 7), label(6, 10);
  vesk_fkey_lines lines;
  vesk_split_fkey_label("Cast magic", label, 41, lines);
  vesk_button_pictures defined, undefined;
  vesk_render_fkey(defined, 41, 41, "F1", lines, 1, theme(), caption, label);
  vesk_render_fkey(undefined, 41, 41, "F1", lines, 0, theme(), caption, label);
  const vesk_color face = theme().group_face(VESK_SET_HIGHLIGHT);
  EXPECT_FALSE(inked_columns(defined.up, face, 2, 9, 2, 12).empty());           // caption
  EXPECT_FALSE(inked_columns(defined.up, face, 8, 18, 2, 38).empty());          // first line
  EXPECT_FALSE(inked_columns(defined.up, face, 18, 27, 2, 38).empty());         // second line
  const vesk_color off = theme().group_face(VESK_SET_DISABLED);
  EXPECT_EQ(undefined.up.get_pixel(20, 30), off);
  EXPECT_TRUE(inked_columns(undefined.up, off, 10, 38, 2, 38).empty());           // no label lines
  EXPECT_FALSE(inked_columns(undefined.up, off, 2, 9, 2, 12).empty());           // caption stays
}

// The tab is white along its top, black at the corner and open at the bottom, where it shows the
// face colour; its greyed look is grey on top; its down look must contain a clearly red pixel (red
// over green by more than 60).
TEST(ImageButtonPixels, TabLooksAndFlashBorder) {
  vesk_synthetic_font font(6, 10);
  vesk_button_pictures tab;
  vesk_render_tab(tab, 60, 18, "gossip", theme(), font);
  EXPECT_EQ(tab.up.get_pixel(30, 0), vesk_white);
  EXPECT_EQ(tab.up.get_pixel(0, 0), vesk_black);
  EXPECT_EQ(tab.up.get_pixel(2, 1), vesk_white);
  EXPECT_EQ(tab.up.get_pixel(30, 17), theme().group_face(VESK_SET_HIGHLIGHT)); // open at the bottom
  EXPECT_EQ(tab.greyed.get_pixel(30, 0), vesk_grey);
  // The unread label is red.
  bool red = false;
  for (int y = 0; y < 18; y++)
    for (int x = 0; x < 60; x++)
      red = red || tab.down.get_pixel(x, y).red > tab.down.get_pixel(x, y).green + 60;
  EXPECT_TRUE(red);

  vesk_bitmap dest(60, 18);
  // Only the last argument differs between these two calls, and the bottom row flips between white
  // and black.
  vesk_paint_button(dest, tab, VESK_BUTTON_UP, 0, true, 3);
  EXPECT_EQ(dest.get_pixel(30, 17), vesk_white);
  vesk_paint_button(dest, tab, VESK_BUTTON_UP, 0, true, 4);
  EXPECT_EQ(dest.get_pixel(30, 17), vesk_black);
  vesk_paint_button(dest, tab, VESK_BUTTON_GREYED, 1, false, 0);
  EXPECT_EQ(dest.get_pixel(30, 17), theme().group_face(VESK_SET_LATCHED));
}

} // namespace
