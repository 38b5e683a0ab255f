// Button looks and behaviour without the toolkit: renderers for the standard, function-key and
// tab looks, label fitting, and the mouse state machine.
#include "panels/image_button.h"

#include "drawing/glyph_font.h"
#include "drawing/themes.h"
#include "panels/panel_text.h"

#include <algorithm>
#include <cstring>

namespace {

const int max_fitted = 254;
const int max_second_line = 98;

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

struct colour_set {
  vesk_color frame, face, text;
};

colour_set set_of(const vesk_button_theme &theme, int group) {
  return {theme.group_border(group), theme.group_face(group), theme.group_text(group)};
}

void text_size(const vesk_glyph_font &font, const char *text, int length, int *w, int *h) {
  vesk_bitmap none(0, 0);
  none.GetTextExtent(font, text, length, w, h);
}

// A picture of face with a bevel, optionally framed, with the fitted label centred on it.
void standard_picture(vesk_bitmap &b, int width, int height, const colour_set &set, int bevel,
                      bool framed, const vesk_glyph_font &font, const char *label) {
  // Each picture is recreated at the full size, so the bevel, the optional frame and the label all
  // draw onto a fresh bitmap.
  b.create(width, height);
  b.DrawBevel(set.face, width, height, bevel);
  if (framed)
    b.DrawBorder(set.frame, width, height);
  // n is 0 only for a null or empty label, and then no text is drawn.
  int n = vesk_fit_label(font, label, width);
  if (n <= 0)
    return;
  int tw = 0, th = 0;
  text_size(font, label, n, &tw, &th);
  // The label is centred, and each offset is clamped at 0: with width 60 and tw 30, x is 15, while
  // a single glyph wider than the button starts at x 0.
  b.DrawTextTransparent(font, label, n, std::max(0, width / 2 - tw / 2), std::max(0, height / 2 - th / 2),
                        set.text);
}

// Copies at most max bytes of text, tabs and newlines becoming spaces.
void copy_line(char *dest, const char *text, int length, int max) {
  // dest must hold max + 1 bytes for the terminator; with max = sizeof field - 1, the result
  // always fits the field.
  int n = std::min(length, max);
  for (int i = 0; i < n; i++)
    dest[i] = (text[i] == '\t' || text[i] == '\n') ? ' ' : text[i];
  dest[n] = 0;
}

} // namespace

// A hovered picture is used only when its has_ flag is set, so a button that has not been rendered
// with hover looks falls back to the plain one. State VESK_BUTTON_GREYED, and any value other than
// up or down, gives greyed.
const vesk_bitmap &vesk_button_pictures::pick(int state, int hover) const {
  if (state == VESK_BUTTON_UP)
    return hover && has_up_hover ? up_hover : up;
  if (state == VESK_BUTTON_DOWN)
    return hover && has_down_hover ? down_hover : down;
  return greyed;
}

// ---- state machine ----

vesk_button_model::vesk_button_model() {
  // Both strings start empty, so they are valid C strings before any set_ call.
  label[0] = 0;
  command[0] = 0;
}

void vesk_button_model::set_label(const char *text) { vesk_copy_cut(label, label_size, text); }

void vesk_button_model::set_command(const char *text) { vesk_copy_cut(command, label_size, text); }

// Clearing hover on greying means the button is not left showing a hovered look while mouse()
// ignores all events, including the leave that would otherwise clear it.
void vesk_button_model::set_state(int new_state) {
  state = new_state;
  if (state == VESK_BUTTON_GREYED)
    hover = 0;
}

vesk_button_reaction vesk_button_model::mouse(vesk_button_mouse event) {
  vesk_button_reaction r;
  // A greyed button ignores every event and returns a reaction with all three flags false.
  if (state == VESK_BUTTON_GREYED)
    return r;
  // These old values are compared at the end to decide whether a redraw is needed.
  const int old_state = state, old_hover = hover;
  switch (event) {
  case vesk_mouse_leave:
    hover = 0;
    // A plain button that is pressed and then left pops up, so a release outside it cannot leave
    // it down; a latching button keeps its state.
    if (!latching)
      state = VESK_BUTTON_UP;
    break;
  case vesk_mouse_enter:
    hover = 1;
    break;
  case vesk_mouse_left_down:
  case vesk_mouse_other_down:
    // A latching button toggles on a press of any mouse button. A plain button goes down only on a
    // left press; other presses break out with no command and no click.
    if (latching) {
      state = state == VESK_BUTTON_DOWN ? VESK_BUTTON_UP : VESK_BUTTON_DOWN;
    } else {
      if (event != vesk_mouse_left_down)
        break;
      state = VESK_BUTTON_DOWN;
    }
    // The command and the click come with the press, never with the release.
    r.command = true;
    r.click = true;
    break;
  case vesk_mouse_left_up:
    // The release only lifts a plain button and sends no command.
    if (!latching)
      state = VESK_BUTTON_UP;
    break;
  case vesk_mouse_other_up:
    break;
  }
  // The window redraws only when state or hover really changed; for example, an enter while hover
  // is already 1 gives no redraw.
  r.redraw = state != old_state || hover != old_hover;
  return r;
}

// ---- label fitting ----

int vesk_fit_label(const vesk_glyph_font &font, const char *label, int width) {
  // A null or empty label fits 0 bytes; every other label fits at least 1.
  if (!label || !label[0])
    return 0;
  int used = 0, n = 0;
  // Glyph widths are added byte by byte while the sum stays at or below width - 2. With width 20
  // and glyphs of 6 px, the sums are 6, 12 and 18 (all at most 18), then 24 stops the loop, giving
  // 3.
  while (n < max_fitted && label[n]) {
    int next = used + font.glyph_width((unsigned char)label[n]);
    if (next > width - 2)
      break;
    used = next;
    n++;
  }
  // The first byte is kept even when its glyph alone is too wide, so a non-empty label always
  // shows something.
  return n < 1 ? 1 : n;
}

void vesk_split_fkey_label(const char *label, const vesk_glyph_font &font, int width, vesk_fkey_lines &lines) {
  // Both lines are emptied first, so every early return leaves two valid strings.
  lines.first[0] = 0;
  lines.second[0] = 0;
  if (!label || !label[0])
    return;
  const int length = (int)std::strlen(label);
  const int p = vesk_fit_label(font, label, width);
  int word = 0;
  // word ends at the first blank, giving the length of the first word.
  while (word < length && !blank(label[word]))
    word++;
  const char *rest = nullptr;
  // When the first word alone does not fit, the first line is its fitted part, and the second line
  // starts after that word. For "Inventory list" with p = 5, the lines are "Inven" and "list";
  // "tory" is not shown.
  if (p < word) {
    copy_line(lines.first, label, p, (int)sizeof lines.first - 1);
    rest = label + word;
  } else if (p >= length) {
    copy_line(lines.first, label, length, (int)sizeof lines.first - 1);
    return;
  } else {
    // Here p >= word and label[word] is a blank, so the backward scan stops on a blank. For "Cast
    // fire bolt" with p = 11, cut is 9, the first line is "Cast fire" and the rest is "bolt".
    int cut = p;
    while (cut > 0 && !blank(label[cut]))
      cut--;
    int end = cut;
    // Trailing blanks before the cut are trimmed off the first line.
    while (end > 0 && blank(label[end - 1]))
      end--;
    copy_line(lines.first, label, end, (int)sizeof lines.first - 1);
    rest = label + cut + 1;
  }
  while (*rest && blank(*rest))
    rest++;
  // The second line is fitted on its own and capped at 98 bytes, which leaves room in the 100-byte
  // field.
  int f = std::min(vesk_fit_label(font, rest, width), max_second_line);
  // If one of the last three fitted positions is a blank, the line ends at the lowest such blank.
  // For example, with f = 10 and rest[8] a blank, f becomes 8. An empty rest gives f = 0, and the
  // loop finds nothing.
  for (int pos = f - 3; pos <= f - 1; pos++) {
    if (pos >= 1 && blank(rest[pos])) {
      f = pos;
      break;
    }
  }
  copy_line(lines.second, rest, f, (int)sizeof lines.second - 1);
}

// ---- renderers ----

void vesk_render_standard(vesk_button_pictures &pictures, int width, int height, const char *label, int latching,
                          int highlight, const vesk_button_theme &theme, const vesk_glyph_font &font) {
  // Latching buttons take the latched sets when down, with a separate hovered set. Plain buttons
  // use the pressed set for both down looks. highlight picks the up sets.
  const colour_set down = set_of(theme, latching ? VESK_SET_LATCHED : VESK_SET_PRESSED);
  const colour_set down_hover = set_of(theme, latching ? VESK_SET_LATCHED_HOVER : VESK_SET_PRESSED);
  const colour_set up = set_of(theme, highlight ? VESK_SET_HIGHLIGHT : VESK_SET_PLAIN);
  const colour_set up_hover = set_of(theme, highlight ? VESK_SET_HIGHLIGHT_HOVER : VESK_SET_PLAIN_HOVER);
  // Hover looks are the only framed ones; down looks are sunken. The greyed look is raised and
  // uses the disabled set.
  standard_picture(pictures.down, width, height, down, VESK_BEVEL_SUNKEN, false, font, label);
  standard_picture(pictures.down_hover, width, height, down_hover, VESK_BEVEL_SUNKEN, true, font, label);
  standard_picture(pictures.up, width, height, up, VESK_BEVEL_RAISED, false, font, label);
  standard_picture(pictures.up_hover, width, height, up_hover, VESK_BEVEL_RAISED, true, font, label);
  standard_picture(pictures.greyed, width, height, set_of(theme, VESK_SET_DISABLED), VESK_BEVEL_RAISED, false, font,
                   label);
  // Setting these flags lets pick choose the hover pictures that were just built.
  pictures.has_up_hover = pictures.has_down_hover = true;
}

void vesk_render_fkey(vesk_button_pictures &pictures, int width, int height, const char *caption,
                      const vesk_fkey_lines &lines, int defined, const vesk_button_theme &theme,
                      const vesk_glyph_font &caption_font, const vesk_glyph_font &label_font) {
  struct look {
    vesk_bitmap *picture;
    colour_set set;
    int bevel;
    bool framed;
  };
  const colour_set disabled = set_of(theme, VESK_SET_DISABLED);
  // For an undefined key, only the up looks switch to the disabled set; both down looks keep the
  // pressed set.
  const look looks[5] = {
      {&pictures.down, set_of(theme, VESK_SET_PRESSED), VESK_BEVEL_SUNKEN, false},
      {&pictures.down_hover, set_of(theme, VESK_SET_PRESSED), VESK_BEVEL_SUNKEN, true},
      {&pictures.up, defined ? set_of(theme, VESK_SET_HIGHLIGHT) : disabled, VESK_BEVEL_RAISED, false},
      {&pictures.up_hover, defined ? set_of(theme, VESK_SET_HIGHLIGHT_HOVER) : disabled, VESK_BEVEL_RAISED, true},
      {&pictures.greyed, disabled, VESK_BEVEL_RAISED, false},
  };
  int cw = 0, ch = 0;
  // Only the caption's height ch is used afterwards, to place the label lines under it.
  text_size(caption_font, caption, (int)std::strlen(caption), &cw, &ch);
  int lw = 0, lh = 0;
  // "Ag" measures a line with both a tall and a descending glyph; its height lh is the line
  // spacing.
  text_size(label_font, "Ag", 2, &lw, &lh);
  for (const look &l : looks) {
    vesk_bitmap &b = *l.picture;
    b.create(width, height);
    b.DrawBevel(l.set.face, width, height, l.bevel);
    if (l.framed)
      b.DrawBorder(l.set.frame, width, height);
    // The caption is drawn on every look, even for undefined keys, which get nothing more.
    b.DrawTextTransparent(caption_font, caption, 2, 2, l.set.text);
    if (!defined)
      continue;
    // With ch = 10 and lh = 12, the first line is drawn at y 11 and the second at y 22.
    const int y1 = ch + 1;
    b.DrawTextTransparent(label_font, lines.first, 2, y1, l.set.text);
    b.DrawTextTransparent(label_font, lines.second, 2, y1 + lh - 1, l.set.text);
  }
  pictures.has_up_hover = pictures.has_down_hover = true;
}

namespace {

void tab_picture(vesk_bitmap &b, int width, int height, const vesk_color &face, const vesk_color &text,
                 const vesk_color &outline, const vesk_glyph_font &font, const char *label) {
  b.create(width, height);
  // The face is flat, with no bevel. The label is drawn before the frame, so the frame stays on
  // top of any text that reaches the edge.
  b.Clear(face);
  int n = vesk_fit_label(font, label, width);
  if (n > 0) {
    int tw = 0, th = 0;
    text_size(font, label, n, &tw, &th);
    b.DrawTextTransparent(font, label, n, std::max(0, width / 2 - tw / 2), std::max(0, height / 2 - th / 2), text);
  }
  // The frame leaves the bottom side open. The two pixels at row 1 take the outline colour, and
  // both top corner pixels are overwritten with black.
  b.DrawFrame(width, height, VESK_FRAME_TOP | VESK_FRAME_RIGHT | VESK_FRAME_LEFT, outline);
  b.SetPixel(2, 1, outline);
  b.SetPixel(width - 3, 1, outline);
  b.SetPixel(0, 0, vesk_black);
  b.SetPixel(width - 1, 0, vesk_black);
}

} // namespace

void vesk_render_tab(vesk_button_pictures &pictures, int width, int height, const char *label,
                     const vesk_button_theme &theme, const vesk_glyph_font &font) {
  // Only the faces and the selected text come from the theme; the other text and outline colours
  // are fixed.
  const vesk_color selected_face = theme.group_face(VESK_SET_HIGHLIGHT);
  const vesk_color selected_text = theme.group_text(VESK_SET_HIGHLIGHT);
  const vesk_color other_face = theme.group_face(VESK_SET_LATCHED);
  // The hovered and unhovered pictures are identical for each state; down draws red text on the
  // latched face.
  tab_picture(pictures.up, width, height, selected_face, selected_text, vesk_white, font, label);
  tab_picture(pictures.up_hover, width, height, selected_face, selected_text, vesk_white, font, label);
  tab_picture(pictures.down, width, height, other_face, vesk_red, vesk_grey, font, label);
  tab_picture(pictures.down_hover, width, height, other_face, vesk_red, vesk_grey, font, label);
  tab_picture(pictures.greyed, width, height, other_face, vesk_light_grey, vesk_grey, font, label);
  pictures.has_up_hover = pictures.has_down_hover = true;
}

void vesk_render_tab_mover(vesk_button_pictures &pictures, int width, int height, const vesk_button_theme &theme) {
  const vesk_color up_face = theme.group_face(VESK_SET_HIGHLIGHT);
  const vesk_color down_face = theme.group_face(VESK_SET_LATCHED);
  for (vesk_bitmap *b : {&pictures.up, &pictures.up_hover}) {
    b->create(width, height);
    b->Clear(up_face);
    b->DrawBorder(vesk_white, width, height);
    // The up looks take a white diagonal from top left to bottom right.
    b->DrawLine(3, 3, width - 4, height - 4, vesk_white);
  }
  // The tab's other tabs take the unread look too: the mover has no look of its own for them.
  for (vesk_bitmap *b : {&pictures.down, &pictures.down_hover, &pictures.greyed}) {
    b->create(width, height);
    b->Clear(down_face);
    b->DrawBorder(vesk_light_grey, width, height);
    // The other looks take the opposite diagonal, from bottom left to top right, in light grey.
    b->DrawLine(3, height - 4, width - 4, 3, vesk_light_grey);
  }
  pictures.has_up_hover = pictures.has_down_hover = true;
}

void vesk_paint_button(vesk_bitmap &dest, const vesk_button_pictures &pictures, int state, int hover, bool flashing,
                       int flash_count) {
  const vesk_bitmap &picture = pictures.pick(state, hover);
  // When the chosen picture reports not ok, nothing is copied and dest keeps its old content. The
  // flash border is still drawn over it.
  if (picture.is_ok())
    dest.DrawBitmapIgnoreAlpha(picture, 0, 0);
  if (flashing)
    dest.DrawBorder((flash_count & 1) ? vesk_white : vesk_black, dest.width(), dest.height());
}
