// Renders glyphs with the toolkit: each character is measured and drawn white on black in a
// memory context, and its green channel becomes the coverage the engine blends with.
#include "drawing/wx/wx_font.h"

#include <wx/dcmemory.h>
#include <wx/image.h>

// Null until vesk_create_program_fonts runs, which sets each of the three.
vesk_font *vesk_main_text_font = nullptr;
vesk_font *vesk_small_fixed_font = nullptr;
vesk_font *vesk_medium_fixed_font = nullptr;

void vesk_font::create(int size, wxFontFamily family, wxFontStyle style, wxFontWeight weight, bool underline,
                       const wxString &face_name) {
  // Replacing the font always rebuilds the glyph table, so glyphs never lag the font.
  font = wxFont(size, family, style, weight, underline, face_name);
  point_size = size;
  build_glyphs();
}

bool vesk_font::create_from_native(const wxString &description) {
  wxFont f;
  // On a description that fails to parse, the current font, size and glyphs are left unchanged.
  if (!f.SetNativeFontInfo(description) || !f.IsOk())
    return false;
  font = f;
  // The size comes from the parsed description rather than a caller, so point_size matches the
  // font actually made.
  point_size = font.GetPointSize();
  build_glyphs();
  return true;
}

void vesk_font::set_point_size(int size) {
  font.SetPointSize(size);
  point_size = size;
  build_glyphs();
}

void vesk_font::build_glyphs() {
  // An invalid font leaves the table as it was.
  if (!font.IsOk())
    return;
  // Measuring needs a bitmap selected into the context.
  wxBitmap scratch(1, 1, 24);
  wxMemoryDC dc(scratch);
  dc.SetFont(font);
  for (int code = first_code; code <= last_code; code++) {
    wxString ch((wxChar)code);
    wxCoord w = 0, h = 0;
    dc.GetTextExtent(ch, &w, &h);
    // A character with no extent gets its glyph cleared instead of a zero-sized bitmap.
    if (w < 1 || h < 1) {
      clear_glyph(code);
      continue;
    }
    wxBitmap picture(w, h, 24);
    dc.SelectObject(picture);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    dc.SetTextForeground(*wxWHITE);
    dc.SetTextBackground(*wxBLACK);
    dc.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
    dc.DrawText(ch, 0, 0);
    // The picture is deselected before conversion; the scratch bitmap keeps the context valid for
    // the next measurement.
    dc.SelectObject(scratch);
    wxImage image = picture.ConvertToImage();
    vesk_bitmap glyph(w, h);
    const unsigned char *rgb = image.GetData();
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        // wxImage data is packed RGB rows w*3 bytes wide: in a 5-wide glyph, pixel (2, 1) starts
        // at (1*5+2)*3 = 21.
        const unsigned char *p = rgb + (y * w + x) * 3;
        glyph.SetPixel(x, y, p[0], p[1], p[2]);
      }
    set_glyph(code, glyph);
  }
  // Deselects scratch before it goes out of scope.
  dc.SelectObject(wxNullBitmap);
}

void vesk_create_program_fonts() {
  vesk_main_text_font = new vesk_font;
  vesk_main_text_font->create(8, wxFONTFAMILY_MODERN, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, wxEmptyString);
  vesk_small_fixed_font = new vesk_font;
  vesk_small_fixed_font->create(6, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, wxEmptyString);
  vesk_medium_fixed_font = new vesk_font;
  vesk_medium_fixed_font->create(8, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                                 wxEmptyString);
}
