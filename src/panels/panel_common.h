// Small pieces the status bar, vital bars and group display share: reading server numbers
// without overflow, the length a value fills in a bar, and the panel frame with its flash.
#pragma once

#include <cstdint>

#include "drawing/bitmap.h"

struct vesk_frame_flash;

// Skips blanks and tabs, then reads an optional sign and at least one digit; the value is
// clamped to the int range. On success p moves past the number; on failure p stays.
bool vesk_scan_int(const char *&p, int *value);

// The C library's reading of a word: leading blanks, an optional sign, digits; anything else
// reads as 0. Clamped to the int range.
int vesk_word_to_int(const char *word);

// Advances past the current word and the blanks, tabs and newlines after it; null at the end.
const char *vesk_next_word(const char *p);

// value x width / maximum (maximum below 1 counts as 1), in 64 bits, clamped to 0 .. width.
int vesk_fill_length(int value, int width, int maximum);

// The panel frame: the given sides in the default look; while a flash runs the top is added and
// the whole frame is white on odd and black on even flash counts. Nothing for mask 0.
void vesk_draw_panel_frame(vesk_bitmap &bitmap, int sides, const vesk_frame_flash *flash);
