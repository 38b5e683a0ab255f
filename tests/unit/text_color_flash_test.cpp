// Tests of the colour flash: reading colours and durations, fades step by step, overlapping flashes,
// durations of 0 or below, the bound on flashes kept at once, and the ticks that change what shows.
#include "text/color_flash.h"

#include "log_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const vesk_color base(1, 2, 3);

// The colours of `count` evaluations in a row.
std::vector<vesk_color> run(vesk_color_flash_list &flashes, int count) {
  std::vector<vesk_color> seen;
  for (int i = 0; i < count; i++)
    seen.push_back(flashes.current_flash_color(base));
  return seen;
}

} // namespace

TEST(ColorFlash, HexColours) {
  struct row {
    const char *text;
    vesk_color colour;
    const char *logged; // null: nothing logged
  } rows[] = {
      {"FF8000", vesk_color(255, 128, 0), nullptr},
      {"a0b1c2", vesk_color(160, 177, 194), nullptr},
      {"00ff00trailing", vesk_color(0, 255, 0), nullptr},
      {"#FF0000", vesk_color(0, 0, 0), "string doesn't appear to be hex"},
      {"12345g", vesk_color(0, 0, 0), "string doesn't appear to be hex"},
      {"ABCDE", vesk_color(0, 0, 0), "string too short"},
      {"", vesk_color(0, 0, 0), "string too short"},
      {nullptr, vesk_color(0, 0, 0), "string too short"},
  };
  for (const row &r : rows) {
    scoped_debug_log log(2);
    EXPECT_EQ(GetColorFromHexString(r.text), r.colour) << (r.text ? r.text : "(null)");
    if (r.logged)
      EXPECT_TRUE(log.contains(std::string("vesk_textctrl::GetColorFromHexString() - ") + r.logged))
          << (r.text ? r.text : "(null)");
    else
      EXPECT_EQ(log.text(), "") << r.text;
  }
}

TEST(ColorFlash, RedAndBackFadesOneStepPerEvaluation) {
  vesk_color_flash_list flashes;
  EXPECT_EQ(flashes.parse_colorflash("000000 FF0000 10 000000 10"), 22);
  std::vector<vesk_color> seen = run(flashes, 23);
  // The first evaluation happens when the event arrives: full red at the 11th, black at the 22nd.
  EXPECT_EQ(seen[0], vesk_color(0, 0, 0));
  EXPECT_EQ(seen[5], vesk_color(127, 0, 0));
  EXPECT_EQ(seen[9], vesk_color(229, 0, 0));
  EXPECT_EQ(seen[10], vesk_color(255, 0, 0));
  EXPECT_EQ(seen[11], vesk_color(255, 0, 0)); // the second step starts from the first's target
  EXPECT_EQ(seen[16], vesk_color(127, 0, 0));
  EXPECT_EQ(seen[21], vesk_color(0, 0, 0));
  // Then the flash is over and the base background is back.
  EXPECT_EQ(seen[22], base);
  EXPECT_TRUE(flashes.empty());
}

TEST(ColorFlash, OverlappingFlashesTakeTheBrightestComponents) {
  vesk_color_flash_list flashes;
  flashes.parse_colorflash("000000 FF0000 10 000000 10");
  flashes.parse_colorflash("000000 0000FF 10 000000 10");
  std::vector<vesk_color> seen = run(flashes, 11);
  EXPECT_EQ(seen[10], vesk_color(255, 0, 255));
  // A dimmer flash started later does not darken the brighter one.
  vesk_color_flash_list mixed;
  mixed.parse_colorflash("FF0000 FF0000 5");
  mixed.parse_colorflash("400000 00FF00 5");
  EXPECT_EQ(mixed.current_flash_color(base), vesk_color(255, 0, 0));
}

TEST(ColorFlash, DurationsOfZeroAndBelow) {
  struct row {
    const char *payload;
    int total;
    std::vector<vesk_color> seen; // then the base
  } rows[] = {
      // 0 shows the step's colour at once and moves on: the next step starts from it.
      {"000000 FF0000 0 0000FF 2", 4,
       {vesk_color(255, 0, 0), vesk_color(255, 0, 0), vesk_color(127, 0, 127), vesk_color(0, 0, 255)}},
      // A negative duration shows the current colour for one tick, then the target is reached.
      {"00FF00 FF0000 -5 0000FF 0", 2, {vesk_color(0, 255, 0), vesk_color(0, 0, 255)}},
      {"00FF00 FF0000 0", 1, {vesk_color(255, 0, 0)}},
  };
  for (const row &r : rows) {
    vesk_color_flash_list flashes;
    EXPECT_EQ(flashes.parse_colorflash(r.payload), r.total) << r.payload;
    std::vector<vesk_color> expected = r.seen;
    expected.push_back(base);
    EXPECT_EQ(run(flashes, (int)expected.size()), expected) << r.payload;
  }
}

TEST(ColorFlash, BadDurations) {
  struct row {
    const char *payload;
    int total;
    const char *logged;
    int steps_to_blue; // evaluations until the flash shows 0000FF, or 0 when it never does
  } rows[] = {
      {"000000 FF0000 x", 0, "vesk_textctrl::parse_colorflash() - bad duration.\n", 0},
      {"000000 FF0000", 0, "vesk_textctrl::parse_colorflash() - bad duration.\n", 0},
      {"", 0, "vesk_textctrl::parse_colorflash() - bad duration.\n", 0},
      // A bad later duration keeps the steps read so far.
      {"000000 FF0000 1 0000FF", 2, "vesk_textctrl::parse_colorflash() - bad subsequent duration.\n", 0},
      {"000000 FF0000 1 0000FF y 00FF00 3", 2, "vesk_textctrl::parse_colorflash() - bad subsequent duration.\n", 0},
      {"000000 FF0000 1 0000FF 1", 4, nullptr, 4},
      // strtol's reading: digits after an optional sign, the rest of the word ignored.
      {"000000 0000FF +2ticks", 3, nullptr, 3},
  };
  for (const row &r : rows) {
    scoped_debug_log log(2);
    vesk_color_flash_list flashes;
    EXPECT_EQ(flashes.parse_colorflash(r.payload), r.total) << r.payload;
    EXPECT_EQ(flashes.size(), r.total ? 1 : 0) << r.payload;
    if (r.logged) {
      EXPECT_TRUE(log.contains(r.logged)) << r.payload;
    }
    std::vector<vesk_color> seen = run(flashes, r.total + 1);
    int first_blue = 0;
    for (int i = 0; i < (int)seen.size() && !first_blue; i++)
      if (seen[(size_t)i] == vesk_color(0, 0, 255))
        first_blue = i + 1;
    EXPECT_EQ(first_blue, r.steps_to_blue) << r.payload;
    EXPECT_TRUE(flashes.empty()) << r.payload;
  }
}

TEST(ColorFlash, HugeDurationsAndManyFlashesStayBounded) {
  vesk_color_flash_list flashes;
  // The sum of the steps is clamped, and the fade arithmetic does not overflow.
  EXPECT_EQ(flashes.parse_colorflash("000000 FFFFFF 99999999999 000000 2147483647"), 2147483647);
  flashes.current_flash_color(base);
  EXPECT_EQ(flashes.current_flash_color(base), vesk_color(0, 0, 0));
  scoped_debug_log log(2);
  for (int i = 0; i < 100; i++)
    flashes.parse_colorflash("FF0000 00FF00 1000");
  EXPECT_EQ(flashes.size(), 32);
  EXPECT_TRUE(log.contains("more than 32 flashes at once, dropping the oldest"));
  // The newest are kept: all of them are the red-to-green kind.
  EXPECT_EQ(flashes.current_flash_color(base), vesk_color(255, 0, 0));
}

TEST(ColorFlash, ATickChangesTheShownColourOnlyWhenItDiffers) {
  struct row {
    std::vector<const char *> payloads;
    int ticks;
    int changes; // ticks that changed the shown colour (the control repaints on those alone)
    vesk_color last;
  } rows[] = {
      // One colour held for months: nothing to repaint, tick after tick.
      {{"804020 804020 2000000000"}, 1000, 0, vesk_color(128, 64, 32)},
      // Black for five ticks, a jump to red, then back to the base: two changes.
      {{"000000 000000 5 FF0000 0"}, 20, 2, base},
      // The dimmer flash fades under the brighter one: the brightest components never move.
      {{"800000 000000 50", "FF0000 FF0000 100"}, 50, 0, vesk_color(255, 0, 0)},
      // No flash and the base already shown.
      {{}, 10, 0, base},
  };
  for (const row &r : rows) {
    vesk_color_flash_list flashes;
    for (const char *p : r.payloads)
      flashes.parse_colorflash(p);
    // The event shows the first evaluation at once.
    vesk_color shown = flashes.current_flash_color(base);
    int changes = 0;
    for (int i = 0; i < r.ticks; i++) {
      const vesk_color before = shown;
      const bool changed = flashes.tick(base, &shown);
      EXPECT_EQ(changed, shown != before) << (r.payloads.empty() ? "" : r.payloads[0]) << " tick " << i;
      changes += changed;
    }
    EXPECT_EQ(changes, r.changes) << (r.payloads.empty() ? "" : r.payloads[0]);
    EXPECT_EQ(shown, r.last) << (r.payloads.empty() ? "" : r.payloads[0]);
  }
}
