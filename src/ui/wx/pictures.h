// The pictures the program carries, decoded at start-up into RGBA bitmaps the panels draw with:
// the five status icons in the status bar's order, the scrollback lock and the logo.
#pragma once

#include "drawing/bitmap.h"

enum { vesk_picture_count = 7, vesk_picture_lock = 5, vesk_picture_logo = 6 };
extern vesk_bitmap *vesk_pictures[vesk_picture_count];

// Decodes the carried pictures; one that is missing or broken stays null (nothing is drawn for it).
void vesk_load_pictures();
