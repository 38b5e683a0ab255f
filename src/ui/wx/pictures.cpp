// The carried pictures, decoded from their PNG bytes into RGBA bitmaps.
#include "ui/wx/pictures.h"

#include "ui/embedded_files.h"

#include <wx/image.h>
#include <wx/mstream.h>

// Indexed like picture_files; as a global array it starts all null, and a slot stays null when its
// file is missing or cannot be decoded.
vesk_bitmap *vesk_pictures[vesk_picture_count];

namespace {

const char *const picture_files[vesk_picture_count] = {
    "icon_empty_hand.png",      "icon_asleep.png", "icon_burning_hands.png", "icon_shocking_grasp.png",
    "icon_sickening_touch.png", "scroll_lock.png", "logo.png",
};

} // namespace

void vesk_load_pictures() {
  for (int i = 0; i < vesk_picture_count; i++) {
    const vesk_embedded_file *file = vesk_find_embedded_file(picture_files[i]);
    if (!file)
      continue;
    // The PNG is decoded straight from the bytes built into the program; no file is read from
    // disk.
    wxMemoryInputStream in(file->data, (size_t)file->size);
    wxImage image(in, wxBITMAP_TYPE_PNG);
    if (!image.IsOk())
      continue;
    int w = image.GetWidth(), h = image.GetHeight();
    vesk_bitmap *picture = new vesk_bitmap(w, h);
    const unsigned char *rgb = image.GetData();
    // wxImage keeps colour as 3 bytes per pixel and alpha as a separate plane of one byte per
    // pixel; without alpha every pixel is opaque (255). In a 4-pixel-wide image, pixel (2, 1) has
    // k = 6, so its colour is bytes 18 to 20.
    const unsigned char *alpha = image.HasAlpha() ? image.GetAlpha() : nullptr;
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        int k = y * w + x;
        picture->set_rgba(x, y, rgb[3 * k], rgb[3 * k + 1], rgb[3 * k + 2], alpha ? alpha[k] : 255);
      }
    vesk_pictures[i] = picture;
  }
}
