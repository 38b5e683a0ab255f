// Unit tests of the status bar and its sky: payloads, the ping average, layout, the painted bar
// and sky against the worked examples, tooltips and the unlock click.
#include "panels/status_bar_model.h"

#include "ui/animation.h"
#include "log_fixture.h"
#include "panel_pixels.h"
#include "support/random.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Text is measured with this font at 6 pixels a character, so an eight-character item such as
// "00000 ms" takes 48 pixels in the layout sums below.
const vesk_synthetic_font font(6, 13);

// The model is reset before the payload is applied, so each case starts from the same state. The
// returned copy carries both the parsed sky and the clock text.
vesk_status_bar_model with_sky(const char *payload) {
  vesk_status_bar_model m;
  m.reset();
  m.update_sky_display(payload);
  return m;
}

// The default 100 by 19 matches the sky rectangle's height in a 21-pixel bar. Columns 0 and w - 1
// hold the side lines that the paint tests check.
vesk_bitmap sky_picture(const vesk_sky_model &sky, int w = 100, int h = 19) {
  vesk_bitmap b(w, h);
  vesk_paint_sky(b, sky);
  return b;
}

TEST(SkyState, PayloadsSetFlagsClockAndTooltip) {
  // A payload reads as a flag word (outside, sky visible, overcast, one character each), a terrain
  // number, the minute of the day, and then the clock text up to the end of the line. The tooltip
  // follows the flags: outside and visible gives clear or cloudy, visible alone gives "from here",
  // and not visible gives the hidden message.
  struct row {
    const char *payload;
    int outside, visible, overcast, minute;
    const char *time, *tooltip;
  } rows[] = {
      {"110 3 720 12:00 pm", 1, 1, 0, 720, "12:00 pm", "The sky is clear."},
      {"0 0 0", 0, 0, 0, 0, "", "You can't see the sky from here."},
      {"010 0 600 10:00 am", 0, 1, 0, 600, "10:00 am", "You can see the clear sky from here."},
      {"011 0 600 x", 0, 1, 1, 600, "x", "You can see the overcast sky from here."},
      {"111 0 600 x", 1, 1, 1, 600, "x", "It is cloudy and overcast."},
      {"1 -2 30 late\nnext line", 1, 0, 0, 30, "late", "You can't see the sky from here."},
      // A first character other than 0 or 1 stops the flags.
      {"211 1 100 t", 0, 0, 0, 100, "t", "You can't see the sky from here."},
      {"1x1 1 100 t", 1, 0, 0, 100, "t", "You can't see the sky from here."},
      // Minutes outside the day are kept at its ends.
      {"110 0 5000 t", 1, 1, 0, 1439, "t", "The sky is clear."},
      {"110 0 -99999999999 t", 1, 1, 0, 0, "t", "The sky is clear."},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.payload);
    vesk_status_bar_model m = with_sky(r.payload);
    EXPECT_EQ(m.sky.outside, r.outside);
    EXPECT_EQ(m.sky.sky_visible, r.visible);
    EXPECT_EQ(m.sky.overcast, r.overcast);
    EXPECT_EQ(m.sky.current_minute, r.minute);
    EXPECT_STREQ(m.time_text.c_str(), r.time);
    EXPECT_STREQ(m.sky.tooltip(), r.tooltip);
    // Each payload in the table leaves the clock drawn in light grey.
    EXPECT_EQ(m.time_colour, vesk_light_grey);
  }
}

// A payload whose terrain or minute is missing or not a number is rejected whole. The call returns
// 0, and the sky and clock keep the values from the earlier payload.
TEST(SkyState, BadFieldsChangeNothingAndLog) {
  struct row {
    const char *payload, *message;
  } rows[] = {
      {"110 x 720 noon", "update_sky_display() - bad value for terrain field.\n"},
      {"110", "update_sky_display() - bad value for terrain field.\n"},
      {"", "update_sky_display() - bad value for terrain field.\n"},
      {"110 3 abc noon", "update_sky_display() - bad value for current_minute.\n"},
      {"110 3", "update_sky_display() - bad value for current_minute.\n"},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.payload);
    scoped_debug_log log(2);
    vesk_status_bar_model m = with_sky("011 5 100 before");
    EXPECT_EQ(m.update_sky_display(r.payload), 0);
    EXPECT_EQ(m.sky.overcast, 1);
    EXPECT_EQ(m.sky.terrain, 5);
    EXPECT_EQ(m.sky.current_minute, 100);
    EXPECT_STREQ(m.time_text.c_str(), "before");
    EXPECT_TRUE(log.contains(std::string("vesk_status_bar::") + r.message));
  }
  // At debug level 1 the same bad terrain field writes nothing to the log.
  scoped_debug_log quiet(1);
  vesk_status_bar_model m;
  m.update_sky_display("110 x");
  EXPECT_EQ(quiet.text(), "");
}

TEST(SkyState, LongTimeTextIsCut) {
  // 7000 characters of clock text are stored as 5999.
  std::string payload = "110 0 0 " + std::string(7000, 'a');
  vesk_status_bar_model m = with_sky(payload.c_str());
  EXPECT_EQ(m.time_text.length, 5999);
}

TEST(SkyPaint, FullDaySkyWithSun) {
  vesk_status_bar_model m = with_sky("110 3 720 12:00 pm");
  vesk_bitmap b = sky_picture(m.sky);
  const vesk_color day{85, 170, 255};
  // X0 = 2 * 100 * 720 / 1440 = 100; sun at 100 + 205200 / 1440 = 242, wrapped to 42; centre
  // y 9, radius 3 in white inside a yellow ring; the moon (142) is beyond the band.
  EXPECT_EQ(b.get_pixel(42, 9), vesk_white);
  EXPECT_EQ(b.get_pixel(45, 9), vesk_white);
  EXPECT_EQ(b.get_pixel(42, 5), vesk_yellow);
  EXPECT_EQ(b.get_pixel(46, 9), vesk_yellow);
  EXPECT_EQ(b.get_pixel(47, 9), day);
  EXPECT_EQ(b.get_pixel(20, 3), day);
  EXPECT_EQ(b.get_pixel(90, 15), day);
  // A visible sky gets white side columns at x 0 and x w - 1 over its full height. The hidden sky
  // uses grey there instead.
  for (int y = 0; y < 19; y++) {
    EXPECT_EQ(b.get_pixel(0, y), vesk_white);
    EXPECT_EQ(b.get_pixel(99, y), vesk_white);
  }
  // Everything but the sun and the two sides is the day colour (no stars by day).
  EXPECT_EQ(count_colour(b, vesk_rect(1, 0, 98, 19), day) +
                count_colour(b, vesk_rect(1, 0, 98, 19), vesk_white) +
                count_colour(b, vesk_rect(1, 0, 98, 19), vesk_yellow),
            98 * 19);
}

TEST(SkyPaint, HiddenSkyIsBlackWithGreySides) {
  vesk_status_bar_model m = with_sky("0 0 0");
  vesk_bitmap b = sky_picture(m.sky);
  // With the sky hidden, no sun and no stars are drawn: only grey sides around a black interior.
  const vesk_color side{160, 160, 160};
  EXPECT_EQ(count_colour(b, vesk_rect(0, 0, 1, 19), side), 19);
  EXPECT_EQ(count_colour(b, vesk_rect(99, 0, 1, 19), side), 19);
  EXPECT_EQ(count_colour(b, vesk_rect(1, 0, 98, 19), vesk_black), 98 * 19);
}

// The glow is -1 outside minutes 330 to 479 and 1050 to 1229. Inside those windows it rises to 255
// at 405 and at 1140 and falls away on either side, so 404 gives 251 and 406 gives 252.
TEST(SkyPaint, GlowPeaksAtSunriseAndSunset) {
  struct row {
    int minute, glow;
  } rows[] = {{329, -1}, {330, 0}, {404, 251}, {405, 255}, {406, 252}, {479, 4},  {480, -1},
              {1049, -1}, {1050, 0}, {1140, 255}, {1141, 252}, {1229, 2}, {1230, -1}};
  for (const row &r : rows)
    EXPECT_EQ(vesk_sky_glow(r.minute), r.glow) << r.minute;

  // The glow colour sits at the outer end of its gradient: full red at sunrise's left, sunset's
  // right (the outermost column is the white side line).
  vesk_status_bar_model dawn = with_sky("110 0 405 x");
  // An 800-pixel picture makes the glow gradient wide enough to measure. Column 1 sits next to the
  // white side line, while column 300 lies past the gradient and shows the plain sky.
  vesk_bitmap b = sky_picture(dawn.sky, 800, 19);
  EXPECT_GE(b.get_pixel(1, 2).red, 250);
  EXPECT_EQ(b.get_pixel(300, 2), (vesk_color{51, 102, 153})); // past W / 8: the dawn sky, I = 153
  vesk_status_bar_model dusk = with_sky("110 0 1140 x");
  vesk_bitmap d = sky_picture(dusk.sky, 800, 19);
  EXPECT_GE(d.get_pixel(798, 2).red, 250);
  EXPECT_EQ(d.get_pixel(300, 2), (vesk_color{68, 136, 204})); // dusk: I = 60 * 255 / 75
}

// Star positions are fractions in [0, 1). Colours come in two families: bluish (blue 192 to 255,
// green no larger, red no larger than green) or warm (red 192 to 255 with green at least a quarter
// of red). About three in four are bluish for this seed.
TEST(SkyPaint, StarsFromTheGenerator) {
  vesk_random random;
  random.seed(12345);
  vesk_sky_model sky;
  sky.make_stars(random);
  int bluish = 0;
  for (int i = 0; i < VESK_SKY_STAR_COUNT; i++) {
    SCOPED_TRACE(i);
    ASSERT_GE(sky.star_x[i], 0.0f);
    ASSERT_LT(sky.star_x[i], 1.0f);
    ASSERT_GE(sky.star_y[i], 0.0f);
    ASSERT_LT(sky.star_y[i], 1.0f);
    const int r = sky.star_red[i], g = sky.star_green[i], b = sky.star_blue[i];
    if (b >= 192 && b <= 255 && g <= b && r <= g) {
      bluish++;
    } else {
      EXPECT_TRUE(r >= 192 && r <= 255 && g <= r && b <= g) << r << " " << g << " " << b;
      EXPECT_GE(4 * g, r);
    }
  }
  EXPECT_GT(bluish, 120); // three in four
  EXPECT_LT(bluish, 180);

  // The same seed gives the same sky; a night sky shows each star in the band as one pixel.
  vesk_random again;
  again.seed(12345);
  vesk_sky_model twin;
  twin.make_stars(again);
  EXPECT_EQ(twin.star_red[199], sky.star_red[199]);
  EXPECT_EQ(twin.star_x[57], sky.star_x[57]);
  // The flags and has_state are set directly because this sky gets no payload. Minute 0 makes the
  // offset 2 W minute / 1440 zero, so a star's column is just its fraction of twice the width.
  sky.outside = sky.sky_visible = sky.has_state = 1;
  sky.current_minute = 0;
  vesk_bitmap night = sky_picture(sky, 200, 40);
  int in_band = 0, lit = 0;
  for (int i = 0; i < VESK_SKY_STAR_COUNT; i++) {
    // Star fractions are scaled to a band twice the picture in each direction (400 by 80 for a 200
    // by 40 picture). Only stars landing inside the picture and off the side columns 0 and 199 are
    // counted.
    const int x = (int)(sky.star_x[i] * 400), y = (int)(sky.star_y[i] * 80);
    if (x < 200 && x > 0 && x < 199 && y < 40) {
      in_band++;
      lit += night.get_pixel(x, y) != vesk_black;
    }
  }
  EXPECT_GT(in_band, 10);
  EXPECT_EQ(lit, in_band);
}

// Each payload character sets one of five slots: '1' shows the icon, and anything else, a space
// included, hides it. Slots past the end of the payload are cleared, which is why every case
// starts from "11111".
TEST(StatusIcons, PayloadShowsIcons) {
  struct row {
    const char *payload;
    int flags[5];
  } rows[] = {
      {"10001", {1, 0, 0, 0, 1}}, {"1", {1, 0, 0, 0, 0}}, {"", {0, 0, 0, 0, 0}},
      {"111111", {1, 1, 1, 1, 1}}, {"0x1 1", {0, 0, 1, 0, 1}},
  };
  for (const row &r : rows) {
    vesk_status_bar_model m;
    m.set_icons("11111");
    m.set_icons(r.payload);
    for (int i = 0; i < 5; i++)
      EXPECT_EQ(m.icon_flags[i], r.flags[i]) << r.payload << " slot " << i;
  }
}

// Only the last four samples count: after 100 to 500 the average is (200 + 300 + 400 + 500) / 4 =
// 350. Two samples of INT_MAX average to INT_MAX without the sum overflowing.
TEST(StatusPing, AverageOfTheLastFour) {
  vesk_status_bar_model m;
  for (int ms : {100, 200, 300, 400, 500})
    m.add_ping_sample(ms);
  EXPECT_EQ(m.sample_count, 4);
  EXPECT_EQ(m.ping_average, 350);
  vesk_status_bar_model big;
  big.add_ping_sample(2147483647);
  big.add_ping_sample(2147483647);
  EXPECT_EQ(big.ping_average, 2147483647);
  m.reset();
  EXPECT_EQ(m.sample_count, 0);
}

// Items are placed from the right edge with 10-pixel gaps: lock 979 to 1000, ping 921 to 969 and
// clock 863 to 911. The sky runs from 100 to 863 - 10, so it is 753 wide.
TEST(StatusLayout, ItemsFromTheRightAndTheNarrowFallback) {
  // "00000 ms" and "00:00 pm" are 48 pixels wide in a 6-pixel font; the lock is 21 wide.
  vesk_status_bar_layout wide = vesk_layout_status_bar(1000, 21, font, 21);
  EXPECT_EQ(wide.lock_left, 979);
  EXPECT_EQ(wide.lock_right, 1000);
  EXPECT_EQ(wide.ping_right, 969);
  EXPECT_EQ(wide.ping_left, 921);
  EXPECT_EQ(wide.time_right, 911);
  EXPECT_EQ(wide.time_left, 863);
  EXPECT_EQ(wide.text_y, 4);
  EXPECT_EQ(wide.sky, vesk_rect(100, 1, 753, 19));

  // When the bar is too narrow, the sky keeps 21 pixels at x 100 and the items follow it left to
  // right. The clock starts at 100 + 21 + 10 = 131, the ping at 179 + 10 = 189 and the lock at 189
  // + 48 + 10 = 247, past the 200-pixel edge.
  vesk_status_bar_layout narrow = vesk_layout_status_bar(200, 21, font, 21);
  EXPECT_EQ(narrow.time_left, 131);
  EXPECT_EQ(narrow.time_right, 179);
  EXPECT_EQ(narrow.ping_left, 189);
  EXPECT_EQ(narrow.lock_left, 247);
  EXPECT_EQ(narrow.sky, vesk_rect(100, 1, 21, 19));

  // The sky's height is 19 in a 21-pixel bar and stays 1 in a 1-pixel bar.
  vesk_status_bar_layout tiny = vesk_layout_status_bar(1, 1, font, 21);
  EXPECT_EQ(tiny.sky, vesk_rect(100, 1, 21, 1));
}

// A 600 by 21 bar with solid pictures in distinct colours, so each icon and the lock can be told
// apart by a single pixel. pictures points at this object's own bitmaps.
struct painted_bar {
  vesk_status_bar_model model;
  vesk_status_bar_layout layout;
  vesk_bitmap icons[5];
  vesk_bitmap lock{21, 21};
  vesk_status_bar_pictures pictures;
  vesk_bitmap bitmap{600, 21};

  painted_bar() {
    model.reset();
    layout = vesk_layout_status_bar(600, 21, font, 21);
    for (int i = 0; i < 5; i++) {
      icons[i].create(17, 17);
      // Icon i has red 10 (i + 1), so after compositing icon 0 reads red 9 and icon 4 reads red
      // 49, while green 200 becomes 199.
      icons[i].Clear(vesk_color{10 * (i + 1), 200, 0});
      pictures.icons[i] = &icons[i];
    }
    lock.Clear(vesk_color{0, 0, 200});
    pictures.lock = &lock;
  }
  void paint(bool following, const vesk_frame_flash *flash = nullptr) {
    vesk_paint_status_bar(bitmap, model, layout, font, pictures, following, flash);
  }
};

TEST(StatusPaint, PingTimeIconsLockAndFrame) {
  painted_bar bar;
  bar.paint(true);
  EXPECT_EQ(count_colour(bar.bitmap, vesk_green), 0); // no ping text before a sample
  for (int ms : {100, 200, 300, 400, 500})
    bar.model.add_ping_sample(ms);
  bar.model.update_sky_display("110 3 720 12:00 pm");
  bar.model.set_icons("10001");
  bar.paint(true);
  // The ping average is right-aligned in an eight-character field like its width template, and the
  // clock's text ends at time_right.
  EXPECT_TRUE(text_at(bar.bitmap, font, "  350 ms", bar.layout.ping_left, bar.layout.text_y, vesk_green));
  EXPECT_TRUE(text_at(bar.bitmap, font, "12:00 pm", bar.layout.time_right - 48, bar.layout.text_y,
                      vesk_light_grey));
  // Pictures are composited by their alpha: 255 keeps 255 / 256 of each component.
  EXPECT_EQ(bar.bitmap.get_pixel(5, 5), (vesk_color{9, 199, 0}));  // icon 0 at (2, 2)
  // Slots sit at x 2 + 18 i, so icon 1 would cover column 25 and icon 4 starts at 74.
  EXPECT_EQ(bar.bitmap.get_pixel(25, 5), vesk_black);             // icon 1 hidden
  EXPECT_EQ(bar.bitmap.get_pixel(80, 5), (vesk_color{49, 199, 0})); // icon 4 at (74, 2)
  // While the view is following, the lock picture is left out.
  EXPECT_EQ(bar.bitmap.get_pixel(bar.layout.lock_left + 5, 5), vesk_black); // following: no lock
  // The frame on all four sides in its default look.
  EXPECT_EQ(bar.bitmap.get_pixel(0, 10), vesk_white);
  EXPECT_EQ(bar.bitmap.get_pixel(1, 10), vesk_grey);
  EXPECT_EQ(bar.bitmap.get_pixel(300, 0), vesk_white);
  EXPECT_EQ(bar.bitmap.get_pixel(300, 20), vesk_white);

  bar.paint(false);
  EXPECT_EQ(bar.bitmap.get_pixel(bar.layout.lock_left + 5, 5), (vesk_color{0, 0, 199}));

  // A flash draws the frame white on odd and black on even counts.
  vesk_frame_flash flash;
  flash.start();
  // shown_count 3 is odd, so the frame is drawn white, even the inner column that is grey in the
  // default look.
  flash.shown_count = 3;
  bar.paint(true, &flash);
  EXPECT_EQ(bar.bitmap.get_pixel(1, 10), vesk_white);
  flash.shown_count = 2;
  bar.paint(true, &flash);
  EXPECT_EQ(bar.bitmap.get_pixel(0, 10), vesk_black);
  EXPECT_EQ(bar.bitmap.get_pixel(300, 0), vesk_black);
}

// Hits are tested by column only. An icon answers from its left edge up to the column before the
// next slot, and the ping answers over its span with both ends included. The lock answers only
// when not following, and there a press returns unlock instead of a tooltip.
TEST(StatusMouse, TooltipsAndUnlock) {
  painted_bar bar;
  bar.model.set_icons("10");
  const vesk_status_bar_layout &l = bar.layout;
  const std::string ping = "This is the round trip server ping time.\nValues above 500 ms indicate network lag.";
  struct row {
    int x;
    bool press, following;
    int unlock;
    const char *tooltip;
  } rows[] = {
      {2, false, true, 0, "You are not wielding anything."},
      {19, false, true, 0, "You are not wielding anything."},
      {20, false, true, 0, nullptr}, // icon 1 is not shown
      {l.ping_left, false, true, 0, ping.c_str()},
      {l.ping_right, false, true, 0, ping.c_str()},
      {l.time_left, false, true, 0, "This is the in-game time of day."},
      {l.lock_left, false, false, 0, "Scrolling is locked (click to unlock)."},
      {l.lock_right, false, true, 0, nullptr},
      {l.lock_left + 3, true, false, 1, nullptr},
      {l.lock_left + 3, true, true, 0, nullptr},
      {95, false, true, 0, nullptr},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.x);
    vesk_status_bar_hit hit = vesk_status_bar_mouse(bar.model, l, r.x, r.press, r.following);
    EXPECT_EQ(hit.unlock, r.unlock);
    if (r.tooltip)
      EXPECT_STREQ(hit.tooltip, r.tooltip);
    else
      EXPECT_EQ(hit.tooltip, nullptr);
  }
}

} // namespace

// What a screen reader is told: the clock's text and the ping, once each is known.
TEST(StatusWords, ClockAndPingInWords) {
  // Nothing is described before any payload or sample. The clock comes first once it is known, and
  // the ping average follows after a comma. reset clears both, so only a later sample is
  // described.
  vesk_status_bar_model m;
  vesk_fixed_text words;
  m.describe(words);
  EXPECT_STREQ(words.c_str(), "");
  m.update_sky_display("110 3 720 12:00 pm");
  m.describe(words);
  EXPECT_STREQ(words.c_str(), "Time 12:00 pm");
  m.add_ping_sample(40);
  m.add_ping_sample(60);
  m.describe(words);
  EXPECT_STREQ(words.c_str(), "Time 12:00 pm, ping 50 ms");
  m.reset();
  m.add_ping_sample(9);
  m.describe(words);
  EXPECT_STREQ(words.c_str(), "ping 9 ms");
}
