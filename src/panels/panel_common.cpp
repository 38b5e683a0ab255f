// Number reading, bar arithmetic and the flashing frame shared by the status panels.
#include "panels/panel_common.h"

#include "ui/animation.h"

#include <climits>
#include <cstdlib>

namespace {

int clamp_to_int(long long v) {
  if (v > INT_MAX)
    return INT_MAX;
  if (v < INT_MIN)
    return INT_MIN;
  return (int)v;
}

// Digits after an optional sign, saturating instead of overflowing.
long long read_digits(const char *&p, bool negative) {
  long long v = 0;
  while (*p >= '0' && *p <= '9') {
    // Once v passes INT_MAX, later digits are consumed but no longer added, so v*10+9 never
    // overflows a long long. "99999999999" clamps to INT_MAX, and its negative clamps to INT_MIN.
    if (v < (long long)INT_MAX + 1)
      v = v * 10 + (*p - '0');
    p++;
  }
  return negative ? -v : v;
}

} // namespace

bool vesk_scan_int(const char *&p, int *value) {
  // All parsing works on the copy q, so p moves only on success.
  const char *q = p;
  while (*q == ' ' || *q == '\t')
    q++;
  bool negative = false;
  if (*q == '+' || *q == '-')
    negative = *q++ == '-';
  // A sign without a digit after it fails.
  if (!(*q >= '0' && *q <= '9'))
    return false;
  long long v = read_digits(q, negative);
  // value may be null, which just skips over a number.
  if (value)
    *value = clamp_to_int(v);
  p = q;
  return true;
}

int vesk_word_to_int(const char *word) {
  if (!word)
    return 0;
  const char *p = word;
  // This skips every whitespace kind, unlike vesk_scan_int.
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f')
    p++;
  bool negative = false;
  if (*p == '+' || *p == '-')
    negative = *p++ == '-';
  return clamp_to_int(read_digits(p, negative));
}

const char *vesk_next_word(const char *p) {
  if (!p)
    return nullptr;
  while (*p && *p != ' ' && *p != '\t' && *p != '\n')
    p++;
  while (*p == ' ' || *p == '\t' || *p == '\n')
    p++;
  // The result is null also when only blanks follow the current word.
  return *p ? p : nullptr;
}

int vesk_fill_length(int value, int width, int maximum) {
  if (width <= 0)
    return 0;
  const long long m = maximum < 1 ? 1 : maximum;
  // For value 30, width 100 and maximum 60, the length is 50. Value 90 gives 150, clamped to 100,
  // and a negative value gives 0.
  long long length = (long long)value * width / m;
  if (length < 0)
    return 0;
  return length > width ? width : (int)length;
}

void vesk_draw_panel_frame(vesk_bitmap &bitmap, int sides, const vesk_frame_flash *flash) {
  if (!sides)
    return;
  // A running flash forces the top side into the mask.
  if (flash && flash->count > 0) {
    bitmap.DrawFrame(bitmap.width(), bitmap.height(), sides | VESK_FRAME_TOP,
                     flash->frame_lit() ? vesk_white : vesk_black);
    return;
  }
  bitmap.DrawFrame(bitmap.width(), bitmap.height(), sides);
}
