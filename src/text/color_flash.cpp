// Parsing and evaluating colour flashes; the text control calls these from the event and its tick.
#include "text/color_flash.h"

#include "support/log.h"
#include "support/words.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// The word at text (up to a blank, tab or newline), at most size - 1 bytes, and where the next
// word starts (null when none).
const char *take_word(const char *text, char *word, int size) {
  int n = 0;
  if (text) {
    while (text[n] && text[n] != ' ' && text[n] != '\t' && text[n] != '\n' && n < size - 1) {
      word[n] = text[n];
      n++;
    }
  }
  word[n] = 0;
  return text ? next_arg(text) : nullptr;
}

// A word that starts as a decimal integer (optional sign, then digits), read the way strtol
// reads it; values beyond the int32 range are clamped, so no step overflows the arithmetic below.
bool read_duration(const char *word, int32_t *value) {
  const char *p = word;
  if (*p == '+' || *p == '-')
    p++;
  if (*p < '0' || *p > '9')
    return false;
  long long v = std::strtoll(word, nullptr, 10);
  *value = (int32_t)(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
  return true;
}

} // namespace

vesk_color GetColorFromHexString(const char *text) {
  int value[6];
  for (int i = 0; i < 6; i++) {
    if (!text || !text[i]) {
      if (vesk_debug_level > 1)
        format_message("vesk_textctrl::GetColorFromHexString() - string too short.\n");
      return vesk_color(0, 0, 0);
    }
    value[i] = hex_digit(text[i]);
  }
  for (int i = 0; i < 6; i++)
    if (value[i] < 0) {
      if (vesk_debug_level > 1)
        format_message("vesk_textctrl::GetColorFromHexString() - string doesn't appear to be hex.\n");
      return vesk_color(0, 0, 0);
    }
  return vesk_color(value[0] * 16 + value[1], value[2] * 16 + value[3], value[4] * 16 + value[5]);
}

int vesk_color_flash_list::parse_colorflash(const char *text) {
  // Words longer than this are no colour and no duration anyway.
  char word[64];
  const char *rest = take_word(text, word, sizeof word);
  vesk_color start = GetColorFromHexString(word);
  rest = take_word(rest, word, sizeof word);
  vesk_color first = GetColorFromHexString(word);
  rest = take_word(rest, word, sizeof word);
  int32_t d1 = 0;
  if (!read_duration(word, &d1)) {
    if (vesk_debug_level > 1)
      format_message("vesk_textctrl::parse_colorflash() - bad duration.\n");
    return 0;
  }
  flash f;
  f.colour = start;
  f.steps.push_back({first, d1, 0});
  // A negative duration takes one tick like 0 does.
  int64_t total = (int64_t)(d1 > 0 ? d1 : 0) + 1;
  while (rest) {
    rest = take_word(rest, word, sizeof word);
    vesk_color colour = GetColorFromHexString(word);
    int32_t d = 0;
    rest = take_word(rest, word, sizeof word);
    if (!read_duration(word, &d)) {
      if (vesk_debug_level > 1)
        format_message("vesk_textctrl::parse_colorflash() - bad subsequent duration.\n");
      break;
    }
    f.steps.push_back({colour, d, 0});
    total += (int64_t)(d > 0 ? d : 0) + 1;
  }
  if ((int)flashes.size() >= max_flashes) {
    if (!limit_logged && vesk_debug_level > 1)
      format_message("vesk_textctrl::parse_colorflash() - more than %d flashes at once, dropping the oldest.\n",
                     max_flashes);
    limit_logged = true;
    flashes.pop_back();
  }
  flashes.push_front(std::move(f));
  return total > INT32_MAX ? INT32_MAX : (int)total;
}

vesk_color vesk_color_flash_list::current_flash_color(const vesk_color &base) {
  bool evaluated = false;
  int best[3] = {0, 0, 0};
  for (auto it = flashes.begin(); it != flashes.end();) {
    flash &f = *it;
    if (!f.steps.empty()) {
      step &s = f.steps.front();
      const int64_t e = s.elapsed, d = s.duration, r = d - e;
      const int from[3] = {f.colour.red, f.colour.green, f.colour.blue};
      const int to[3] = {s.target.red, s.target.green, s.target.blue};
      for (int i = 0; i < 3; i++) {
        int64_t c = d == 0 ? to[i] : (from[i] * r + to[i] * e) / d;
        if (!evaluated || c > best[i])
          best[i] = (int)c;
      }
      evaluated = true;
      if (r <= 0) {
        f.colour = s.target;
        f.steps.pop_front();
      } else {
        s.elapsed++;
      }
    }
    if (f.steps.empty())
      it = flashes.erase(it);
    else
      ++it;
  }
  return evaluated ? vesk_color(best[0], best[1], best[2]) : base;
}

bool vesk_color_flash_list::tick(const vesk_color &base, vesk_color *shown) {
  const vesk_color next = current_flash_color(base);
  if (next == *shown)
    return false;
  *shown = next;
  return true;
}
