// Unit tests of the automap engine: the payload decoder with its edge cases, the queue and slide
// speed, walkfail, sizes, fading squares, the compass hit table, the "dirs" payload and the
// pixels each render pass leaves on small hand-made grids.
#include "panels/automap.h"
#include "log_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

// Lets gtest print a vesk_color as its three channels in failure messages instead of as raw bytes.
void PrintTo(const vesk_color &c, std::ostream *os) { *os << "(" << c.red << ", " << c.green << ", " << c.blue << ")"; }

namespace {

const vesk_color kBlack(0, 0, 0), kWhite(255, 255, 255);
// Door colours: link value 2 draws green and 3 draws red, on straight links and as diagonal door
// marks.
const vesk_color kGreenDoor(0, 128, 0), kRedDoor(192, 0, 0);
// The two path colours; the road test counts them across the whole bitmap.
const vesk_color kRoadMiddle(92, 51, 23), kRoadEdge(131, 90, 34);

// Builds a "map" payload section by section; every value starts as "@" (zero).
struct map_text {
  // 'Z' is outside the letters A to H, so decoding it leaves both slide offsets at 0.
  char direction = 'Z';
  // '@' is value 0, which starts no fade (see TransitionStartsTheFade).
  char transition = '@';
  // Section sizes: 12 lines of 11 values, then 11 lines of 12, two 12 by 12 corner sections, and
  // 11 room lines of 11 four-value groups (44 characters).
  std::vector<std::string> ns = std::vector<std::string>(12, std::string(11, '@'));
  std::vector<std::string> ew = std::vector<std::string>(11, std::string(12, '@'));
  std::vector<std::string> d1 = std::vector<std::string>(12, std::string(12, '@'));
  std::vector<std::string> d2 = std::vector<std::string>(12, std::string(12, '@'));
  std::vector<std::string> rooms = std::vector<std::string>(11, std::string(44, '@'));

  // Rooms sit at odd grid coordinates. room(11, 11, ...) writes characters 20 to 22 of rooms[5].
  // The fourth value of each group is left as it is.
  map_text &room(int x, int y, int terrain, int flags, int seed) {
    std::string &r = rooms[y / 2];
    r[(x / 2) * 4 + 0] = char(64 + terrain);
    r[(x / 2) * 4 + 1] = char(64 + flags);
    r[(x / 2) * 4 + 2] = char(64 + seed);
    return *this;
  }
  // Even y goes to the first section and odd y to the second. link(11, 10) lands in ns[5][5], and
  // link(12, 11) lands in ew[5][6].
  map_text &link(int x, int y, int v) {
    if (y % 2 == 0)
      ns[y / 2][x / 2] = char(64 + v);
    else
      ew[y / 2][x / 2] = char(64 + v);
    return *this;
  }
  // The two values go to the same slot of d1 and d2. The decoder packs them into one cell as first
  // | second << 16.
  map_text &corner(int x, int y, int first, int second) {
    d1[y / 2][x / 2] = char(64 + first);
    d2[y / 2][x / 2] = char(64 + second);
    return *this;
  }
  // Layout: one direction letter, then every line of the five sections each followed by a newline,
  // then the transition letter with no newline after it.
  std::string text() const {
    std::string t(1, direction);
    for (const auto *section : {&ns, &ew, &d1, &d2, &rooms})
      for (const std::string &line : *section)
        t += line + "\n";
    return t + transition;
  }
};

// A model logged in, with a given cell size, that decodes at once.
vesk_automap_model decoded(const map_text &m, int s = 11) {
  vesk_automap_model model(s);
  // Needed because a logged-out model renders all black (OfflineViewAndMapAreBlack).
  model.logged_in = 1;
  std::string t = m.text();
  model.decode(t.data(), (int)t.size());
  return model;
}

// The 10000-tick cap makes an animation that never stops fail the test instead of hanging it.
void run_until_still(vesk_automap_model &m) {
  for (int i = 0; i < 10000 && m.animating; i++)
    m.animate();
}

// Pixel centre of grid index i. At cell size 11, index 11 gives 121 + 5 + 1 = 127.
int centre(const vesk_automap_model &m, int i) { return i * m.cell_size + m.cell_size / 2 + 1; }

int count_colour(const vesk_bitmap &b, const vesk_color &c) {
  int n = 0;
  for (int y = 0; y < b.height(); y++)
    for (int x = 0; x < b.width(); x++)
      n += b.get_pixel(x, y) == c;
  return n;
}

// ---- decoder ----

TEST(AutomapDecode, ValuesLandInTheirCells) {
  map_text t;
  // Flags 2 | 8 are read back as 10. The corner stores 3 in the low half and 4 above bit 16.
  t.room(11, 11, 3, 2 | 8, 17).link(11, 10, 2).link(12, 11, 4).corner(12, 12, 3, 4);
  t.rooms[5][44 - 1] = char(64 + 9); // spare value of room (21, 11)
  vesk_automap_model m = decoded(t);
  EXPECT_EQ(m.cell(11, 11, 0), 3);
  EXPECT_EQ(m.cell(11, 11, 1), 10);
  EXPECT_EQ(m.cell(11, 11, 2), 17);
  EXPECT_EQ(m.cell(21, 11, 3), 9);
  EXPECT_EQ(m.cell(11, 10), 2);
  EXPECT_EQ(m.cell(12, 11), 4);
  EXPECT_EQ(m.cell(12, 12), 3 | (4 << 16));
  // A room the payload never set reads as 0.
  EXPECT_EQ(m.cell(1, 1, 0), 0);
}

TEST(AutomapDecode, DirectionLetterSetsTheSlide) {
  const struct {
    char letter;
    int x, y;
  } cases[] = {{'A', 0, 22}, {'B', -22, 0}, {'C', 0, -22}, {'D', 22, 0}, {'E', -22, 22},
               {'F', -22, -22}, {'G', 22, -22}, {'H', 22, 22}, {'Z', 0, 0}, {'a', 0, 0}};
  // At cell size 11 the letters A to H set a slide of two cells (22 pixels) on one or both axes.
  // 'Z' and lowercase 'a' set none.
  for (const auto &c : cases) {
    map_text t;
    t.direction = c.letter;
    vesk_automap_model m = decoded(t);
    EXPECT_EQ(m.offset_x, c.x) << c.letter;
    EXPECT_EQ(m.offset_y, c.y) << c.letter;
  }
}

TEST(AutomapDecode, OnlyADirectionClearsTheGridAndSlidesBlackFromAbove) {
  map_text t;
  t.room(11, 11, 3, 0, 5);
  vesk_automap_model m = decoded(t);
  ASSERT_TRUE(m.room_exists(11, 11));
  // The first slide is left to finish, so the offset of 22 checked below comes from the one-letter
  // decode alone.
  run_until_still(m);
  m.decode("A", 1);
  EXPECT_FALSE(m.room_exists(11, 11));
  EXPECT_EQ(m.offset_x, 0);
  EXPECT_EQ(m.offset_y, 22);
  EXPECT_EQ(m.fade_counter, 0);
  // The map is cleared to black and does not keep the old room.
  EXPECT_EQ(count_colour(m.map_bitmap, kBlack), m.map_bitmap.width() * m.map_bitmap.height());
}

TEST(AutomapDecode, TwelveCharacterSection1LineLogsAndKeepsEleven) {
  scoped_debug_log log(2);
  map_text t;
  // 'L' is the twelfth character, one past the 11 a section-1 line holds. It is logged by its
  // code, 76.
  t.ns[0] = "ABCDEFGHIJKL";
  t.ns[1] = "BBBBBBBBBBB";
  vesk_automap_model m = decoded(t);
  EXPECT_TRUE(log.contains("Error in vesk_automap_renderer::display_socket_data() - bogus char '76' found in section 1.\n"));
  // 'A' is 1 and 'K' (the eleventh character) is 11. The extra 'L' is dropped, not carried into
  // the next row.
  EXPECT_EQ(m.cell(1, 0), 1);
  EXPECT_EQ(m.cell(21, 0), 11);
  EXPECT_EQ(m.cell(1, 2), 2); // the next line still goes to the next row
}

TEST(AutomapDecode, OverlongLinesOfEachSectionAreNamed) {
  scoped_debug_log log(2);
  map_text t;
  // One extra character on the first line of each other section. Sections 2, 2a, 2b and 3 are ew,
  // d1, d2 and rooms, and 'C' to 'F' are logged as 67 to 70.
  t.ew[0] += "C";
  t.d1[0] += "D";
  t.d2[0] += "E";
  t.rooms[0] += "F";
  t.room(11, 11, 3, 0, 5);
  vesk_automap_model m = decoded(t);
  EXPECT_TRUE(log.contains("bogus char '67' found in section 2.\n"));
  EXPECT_TRUE(log.contains("bogus char '68' found in section 2a.\n"));
  EXPECT_TRUE(log.contains("bogus char '69' found in section 2b.\n"));
  EXPECT_TRUE(log.contains("bogus char '70' found in section 3.\n"));
  // The room is still decoded, so the overlong lines did not shift the sections after them.
  EXPECT_TRUE(m.room_exists(11, 11));
}

TEST(AutomapDecode, BlankLinesNeverFillASlotButALeadingNewlineEmptiesOne) {
  // The first slot begins with a newline and stays empty; the blank lines after it are skipped.
  std::string t = "A\n\n\nBBBBBBBBBBB\n\nCCCCCCCCCCC";
  vesk_automap_model m(11);
  // The model is not logged in here, yet decode still fills the cells.
  m.decode(t.data(), (int)t.size());
  EXPECT_EQ(m.cell(1, 0), 0);
  EXPECT_EQ(m.cell(1, 2), 2);
  // The B line fills ns[1] (row 2) and the C line after a blank line fills ns[2] (row 4). That
  // gives values 2 and 3.
  EXPECT_EQ(m.cell(21, 4), 3);
}

TEST(AutomapDecode, TransitionStartsTheFade) {
  const struct {
    char letter;
    int fade;
  } cases[] = {{'A', 1}, {'B', 9}, {'C', 0}, {'@', 0}};
  for (const auto &c : cases) {
    map_text t;
    t.transition = c.letter;
    EXPECT_EQ(decoded(t).fade_counter, c.fade) << c.letter;
  }
}

TEST(AutomapDecode, CutShortPayloadsNeverReadPastTheEnd) {
  map_text t;
  t.transition = 'A';
  for (int x = 1; x < 23; x += 2)
    t.room(x, 21, 3, 0, 5);
  const std::string full = t.text();
  // Every prefix, in a buffer of exactly its size (no terminator): the sanitizer sees any over-read.
  for (size_t n = 0; n <= full.size(); n++) {
    std::vector<char> exact(full.begin(), full.begin() + (long)n);
    vesk_automap_model m(5);
    m.decode(exact.data(), (int)n);
    EXPECT_EQ(m.fade_counter, n == full.size() ? 1 : 0) << n;
  }
  // A group cut after two characters keeps them and zeros the rest.
  std::string cut = full.substr(0, full.size() - 2 - 44 + 4 * 3 + 2);
  vesk_automap_model m(11);
  m.decode(cut.data(), (int)cut.size());
  EXPECT_EQ(m.cell(5, 21, 0), 3);
  EXPECT_EQ(m.cell(5, 21, 1), 0);
  EXPECT_EQ(m.cell(7, 21, 0), 3);
  EXPECT_EQ(m.cell(7, 21, 1), 0);
  // The seed of x = 7 was cut off, so it reads 0 instead of 5.
  EXPECT_EQ(m.cell(7, 21, 2), 0);
  // No character of the group for x = 9 arrived.
  EXPECT_FALSE(m.room_exists(9, 21));
}

// ---- queue, speed, walkfail, sizes ----

TEST(AutomapQueue, FourQuickMapsSpeedUpAndSettle) {
  vesk_automap_model m(11);
  m.logged_in = 1;
  map_text t;
  t.direction = 'A';
  const std::string text = t.text();
  for (int i = 0; i < 4; i++)
    m.receive_map(text.data(), (int)text.size());
  EXPECT_EQ(m.queued(), 3);
  std::vector<int> speeds_at_decode;
  int last_queued = m.queued();
  // m.speed is recorded each time the queue shrinks, which is when a waiting map is decoded.
  for (int i = 0; i < 10000 && m.animating; i++) {
    m.animate();
    if (m.queued() != last_queued) {
      speeds_at_decode.push_back(m.speed);
      last_queued = m.queued();
    }
  }
  EXPECT_EQ(speeds_at_decode, (std::vector<int>{1, 1, 1}));
  // Once the queue is empty the speed returns to 0 and the slide ends at rest.
  EXPECT_EQ(m.speed, 0);
  EXPECT_EQ(m.offset_y, 0);
}

TEST(AutomapQueue, AFloodOfMapsIsBoundedAndTheNewestIsShownLast) {
  scoped_debug_log log(2);
  vesk_automap_model m(11);
  m.logged_in = 1;
  map_text first;
  first.direction = 'A';
  std::string text = first.text();
  m.receive_map(text.data(), (int)text.size());
  for (int i = 0; i < 1000; i++) {
    map_text t;
    t.direction = 'B';
    // Terrain 1 to 30 and seed 1 to 50 are never 0, so each map has a room whose values identify
    // it.
    t.room(11, 11, 1 + i % 30, 0, 1 + i % 50);
    text = t.text();
    m.receive_map(text.data(), (int)text.size());
    ASSERT_LE(m.queued(), vesk_automap_model::queue_limit);
  }
  // Many maps are dropped, but the message is logged only once.
  EXPECT_EQ(log.count("dropping the oldest"), 1);
  run_until_still(m);
  // The last map sent (i = 999) is the one shown: terrain 1 + 999 % 30 = 10 and seed 1 + 999 % 50
  // = 50.
  EXPECT_EQ(m.cell(11, 11, 0), 1 + 999 % 30);
  EXPECT_EQ(m.cell(11, 11, 2), 1 + 999 % 50);
}

TEST(AutomapQueue, AMapArrivingWhileOthersWaitJoinsTheBack) {
  // A sliding map, then maps that neither slide nor fade: once the first of the waiting ones is
  // decoded the view is still while another waits, and a newer map must not jump the queue.
  vesk_automap_model m(11);
  m.logged_in = 1;
  auto send = [&m](char direction, int terrain) {
    map_text t;
    t.direction = direction;
    t.room(11, 11, terrain, 0, 1);
    const std::string text = t.text();
    m.receive_map(text.data(), (int)text.size());
  };
  send('A', 1);
  send('Z', 2);
  send('Z', 3);
  // Ticks until the second map leaves the queue, leaving the third still waiting.
  for (int i = 0; i < 10000 && m.queued() == 2; i++)
    m.animate();
  ASSERT_EQ(m.cell(11, 11, 0), 2);
  ASSERT_FALSE(m.sliding());
  send('Z', 4);
  // The view is still, yet the new map is not decoded at once, because another map is waiting
  // ahead of it.
  EXPECT_EQ(m.cell(11, 11, 0), 2);
  std::vector<int> shown{m.cell(11, 11, 0)};
  for (int i = 0; i < 10000 && m.animating; i++) {
    m.animate();
    if (m.cell(11, 11, 0) != shown.back())
      shown.push_back(m.cell(11, 11, 0));
  }
  EXPECT_EQ(shown, (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(m.queued(), 0);
}

TEST(AutomapQueue, OverlongPayloadIsCutAndLogged) {
  scoped_debug_log log(2);
  vesk_automap_model m(11);
  // The one-letter decode starts a slide, so the next map waits in the queue.
  m.decode("A", 1);
  std::string big(5000, '@');
  big[0] = 'B';
  // At 5000 bytes the payload is logged as too big, but it is still queued once.
  m.receive_map(big.data(), (int)big.size());
  EXPECT_TRUE(log.contains("queue_socket_data() - automap too big, got len 5000.\n"));
  EXPECT_EQ(m.queued(), 1);
}

TEST(AutomapWalkfail, JoltsTowardsTheBlockedDirection) {
  const struct {
    const char *payload;
    // Digits 0 to 7 jolt by 7 pixels at cell size 11 and by 10 at size 15. 0 is up (negative y), 2
    // down, 1 right, 3 left, and 4 to 7 diagonal. Any other payload is refused with 0.
    int s, x, y, jolted;
  } cases[] = {
      {"2", 11, 0, 7, 1},   {"0", 11, 0, -7, 1},  {"1", 11, 7, 0, 1},   {"3", 11, -7, 0, 1},
      {"4", 11, 7, -7, 1},  {"5", 11, 7, 7, 1},   {"6", 11, -7, 7, 1},  {"7", 15, -10, -10, 1},
      {"9", 11, 0, 0, 0},   {"-1", 11, 0, 0, 0},  {"x", 11, 0, 0, 0},   {"", 11, 0, 0, 0},
  };
  for (const auto &c : cases) {
    vesk_automap_model m(c.s);
    EXPECT_EQ(m.walkfail(c.payload), c.jolted) << c.payload;
    EXPECT_EQ(m.offset_x, c.x) << c.payload;
    EXPECT_EQ(m.offset_y, c.y) << c.payload;
  }
}

TEST(AutomapWalkfail, DroppedWhileSlidingAndSettlesBack) {
  vesk_automap_model m(11);
  m.decode("A", 1);
  // A jolt is refused while a slide is running, and the slide offset is left alone.
  EXPECT_EQ(m.walkfail("2"), 0);
  EXPECT_EQ(m.offset_y, 22);
  run_until_still(m);
  ASSERT_EQ(m.walkfail("1"), 1);
  run_until_still(m);
  // An accepted jolt animates back to rest and stops.
  EXPECT_EQ(m.offset_x, 0);
  EXPECT_FALSE(m.animating);
}

TEST(AutomapSize, SmallerBiggerAndFixedSizes) {
  const struct {
    int start;
    int op; // -1 smaller, -2 bigger, else set_size(op)
    int expected;
  } cases[] = {{5, -1, 5}, {6, -1, 5}, {7, -1, 5}, {11, -1, 9}, {7, -2, 9}, {11, 15, 15},
               {11, 11, 11}, {11, 7, 7}, {11, 8, 9}, {11, 1, 5}, {397, -2, 399}, {399, -2, 399}};
  for (const auto &c : cases) {
    vesk_automap_model m(c.start);
    if (c.op == -1)
      m.smaller();
    else if (c.op == -2)
      m.bigger();
    else
      m.set_size(c.op);
    EXPECT_EQ(m.cell_size, c.expected) << c.start << " " << c.op;
  }
  vesk_automap_model m(15);
  EXPECT_EQ(m.view_size(), 273);
  // The map bitmap holds 23 cells plus one pixel: 23 * 15 + 1 = 346.
  EXPECT_EQ(m.map_bitmap.width(), 23 * 15 + 1);
}

// ---- the view ----

TEST(AutomapView, GrowingSquaresForNineTicksThenTheMap) {
  map_text t;
  t.transition = 'A';
  t.room(11, 11, 3, 0, 5);
  vesk_automap_model m = decoded(t);
  vesk_bitmap view(1, 1);
  const int a = m.view_size() / 2, s = m.cell_size;
  // On frame f a white square three pixels thick sits f cells out from the centre. For f = 2 at
  // size 11 that is pixels a - 22 to a - 20, and a - 19 is black.
  for (int f = 1; f <= 9; f++) {
    ASSERT_EQ(m.fade_counter, f);
    vesk_automap_paint_view(m, view, nullptr);
    for (int k = 0; k < 3; k++)
      EXPECT_EQ(view.get_pixel(a - f * s + k, a), kWhite) << f << " " << k;
    EXPECT_EQ(view.get_pixel(a - f * s + 3, a), kBlack) << f;
    EXPECT_EQ(view.get_pixel(a, a), kBlack);
    m.animate();
  }
  EXPECT_EQ(m.fade_counter, 0);
  vesk_automap_paint_view(m, view, nullptr);
  // After nine ticks the fade is over and the centre room shows terrain 3's colour.
  EXPECT_EQ(view.get_pixel(a + 3, a + 3), vesk_color(0, 255, 0)); // the centre room's terrain
}

TEST(AutomapView, ShrinkingSquaresCountDown) {
  map_text t;
  t.transition = 'B';
  vesk_automap_model m = decoded(t);
  std::vector<int> counts;
  while (m.fade_counter) {
    counts.push_back(m.fade_counter);
    m.animate();
  }
  // A shrinking fade counts 9 down to 1 before reaching 0.
  EXPECT_EQ(counts, (std::vector<int>{9, 8, 7, 6, 5, 4, 3, 2, 1}));
}

TEST(AutomapView, PlayerMarkerTakesTheInverseOfTheCentreTerrain) {
  const struct {
    int terrain;
    vesk_color marker;
  } cases[] = {{3, vesk_color(255, 0, 255)}, {31, vesk_color(0, 0, 0)}, {0, kWhite}};
  for (const auto &c : cases) {
    map_text t;
    if (c.terrain)
      t.room(11, 11, c.terrain, 0, 5);
    vesk_automap_model m = decoded(t);
    vesk_bitmap view(1, 1);
    vesk_automap_paint_view(m, view, nullptr);
    const int a = m.view_size() / 2;
    EXPECT_EQ(view.get_pixel(a, a - 5), c.marker) << c.terrain;
    EXPECT_EQ(view.get_pixel(a, a - 4), c.marker) << c.terrain;
  }
}

TEST(AutomapView, OfflineViewAndMapAreBlack) {
  map_text t;
  t.room(11, 11, 3, 0, 5);
  vesk_automap_model m = decoded(t);
  m.logged_in = 0;
  // Redrawn by hand, because decoded() rendered while still logged in.
  m.render();
  vesk_bitmap view(1, 1);
  vesk_automap_paint_view(m, view, nullptr);
  EXPECT_EQ(count_colour(view, kBlack), view.width() * view.height());
  EXPECT_EQ(count_colour(m.map_bitmap, kBlack), m.map_bitmap.width() * m.map_bitmap.height());
}

TEST(AutomapView, SlideOffsetMovesThePicture) {
  map_text t;
  t.direction = 'B'; // east: the picture comes in from the right
  t.room(11, 11, 3, 0, 5);
  vesk_automap_model m = decoded(t);
  vesk_bitmap view(1, 1);
  vesk_automap_paint_view(m, view, nullptr);
  const int a = m.view_size() / 2;
  // The tile's left edge sits 2s to the right of where it will rest (its blend reaches two
  // pixels further out).
  const int rest_left = a - m.map_size() / 2 - 1 + 11 * 11 - 5 + 1;
  // 22 pixels (2s) right of the rest position, three pixels before the edge are still black,
  // because the blend covers only two.
  EXPECT_EQ(view.get_pixel(rest_left + 22 - 3, a + 3), kBlack);
  EXPECT_EQ(view.get_pixel(rest_left + 22 + 1, a + 3), vesk_color(0, 255, 0));
}

TEST(AutomapCompass, PointerToDirection) {
  // The centre dead zone reaches 12 pixels on each axis: (a + 12, a - 12) gives 0 and a + 13 gives
  // east (1). Indices run 1 to 8 clockwise from east to northeast. The top-right corner gives 10
  // and the bottom-right gives 9, but the bottom-left gives southwest (4).
  const int v = 201, s = 11, a = 100; // cell size 11
  const struct {
    int x, y, dir;
  } cases[] = {
      {a, a, 0},           {a + 12, a - 12, 0},  {a - 12, a + 12, 0}, {a + 13, a, 1},
      {v - 1, 0, 10},      {169, 32, 10},        {v - 1, v - 1, 9},   {169, 169, 9},
      {a + 60, a, 1},      {a + 40, a + 40, 2},  {a, a + 60, 3},      {a - 40, a + 40, 4},
      {a - 60, a, 5},      {a - 40, a - 40, 6},  {a, a - 60, 7},      {a + 40, a - 40, 8},
      {a + 60, a - 20, 1}, {0, v - 1, 4},
  };
  for (const auto &c : cases)
    EXPECT_EQ(vesk_automap_direction_at(v, s, c.x, c.y), c.dir) << c.x << "," << c.y;
  EXPECT_STREQ(vesk_automap_directions[7].word, "north");
  EXPECT_STREQ(vesk_automap_directions[10].word, "up");
}

TEST(AutomapCompass, ExitsAndPointerColourTheArrows) {
  vesk_automap_model m(11);
  m.logged_in = 1;
  m.hovering = 1;
  // Bit 1 of exit_mask is the north exit, and hovered_direction 3 is south, as in the compass
  // table.
  m.exit_mask = 1; // north
  m.hovered_direction = 3;
  vesk_bitmap view(1, 1);
  vesk_automap_paint_view(m, view, nullptr);
  // The arrow pixels checked lie 41% of the view size from the centre.
  const int v = m.view_size(), a = v / 2, u = v * 41 / 100;
  EXPECT_EQ(view.get_pixel(a, a - u), vesk_color(32, 64, 32));   // north: exit
  EXPECT_EQ(view.get_pixel(a, a + u), vesk_color(64, 32, 32));   // south: under the pointer
  EXPECT_EQ(view.get_pixel(a + u, a), vesk_color(32, 32, 32));   // east: plain
  m.hovering = 0;
  vesk_automap_paint_view(m, view, nullptr);
  // With the pointer outside, the arrows are not drawn at all.
  EXPECT_EQ(view.get_pixel(a, a - u), kBlack);
}

TEST(AutomapDirs, Payloads) {
  const struct {
    const char *payload;
    int enable, has_mask, mask;
  } cases[] = {
      {"on AB", 1, 1, 1}, {"off", 0, 0, 0},  {"ON CA", 1, 1, 64}, {"bogus QA", -1, 1, 512},
      {"", -1, 0, 0},     {"on QI", 1, 1, 520}, {"off  BA", 0, 1, 32},
      // Only the ten direction bits are kept of a short word or of characters outside "A" to "`"
      // (a negative mask would light every exit).
      {"on A", 1, 1, 959}, {"on !!", 1, 1, 992}, {"on ~~", 1, 1, 957}, {"on \xff\xff", 1, 1, 1022},
  };
  for (const auto &c : cases) {
    vesk_dirs_payload d = vesk_parse_dirs(c.payload);
    EXPECT_EQ(d.enable, c.enable) << c.payload;
    EXPECT_EQ(d.has_mask, c.has_mask) << c.payload;
    if (c.has_mask) {
      EXPECT_EQ(d.mask, c.mask) << c.payload;
      EXPECT_EQ(d.mask & ~0x3FF, 0) << c.payload;
    }
  }
}

// ---- render passes ----

TEST(AutomapRender, OneRoomTileWithTexture) {
  map_text t;
  t.room(11, 11, 3, 0, 5);
  vesk_automap_model m = decoded(t);
  // x0 is the left and top edge of the tile for room 11: 121 - 5 + 1 = 117. The tile spans 2s
  // pixels.
  const int s = 11, x0 = 11 * s - s / 2 + 1;
  const vesk_terrain_colors c = vesk_automap_terrain(3);
  int light = 0, dark = 0;
  // Three pixels in from every edge the tile holds only its base, light and dark shades, apart
  // from the centre row and column, which are skipped.
  for (int y = x0 + 3; y < x0 + 2 * s - 3; y++)
    for (int x = x0 + 3; x < x0 + 2 * s - 3; x++) {
      vesk_color p = m.map_bitmap.get_pixel(x, y);
      if (p == c.light)
        light++;
      else if (p == c.dark)
        dark++;
      else if (!(x == centre(m, 11) || y == centre(m, 11))) {
        EXPECT_EQ(p, c.base) << x << "," << y;
      }
    }
  EXPECT_GT(light, 0);
  EXPECT_GT(dark, 0);
  // The blends to the missing neighbours reach two pixels beyond the tile on the left and top
  // (the link cells' centres sit there) and one on the right; past them the map stays black.
  EXPECT_NE(m.map_bitmap.get_pixel(x0 - 2, centre(m, 11)), kBlack);
  // Past the two-pixel blend on the left the map stays black.
  EXPECT_EQ(m.map_bitmap.get_pixel(x0 - 3, centre(m, 11)), kBlack);
  EXPECT_NE(m.map_bitmap.get_pixel(x0 + 2 * s, centre(m, 11)), kBlack);
  EXPECT_EQ(m.map_bitmap.get_pixel(x0 + 2 * s + 1, centre(m, 11)), kBlack);
  EXPECT_EQ(m.map_bitmap.get_pixel(centre(m, 11), x0 - 3), kBlack);
}

TEST(AutomapRender, TerrainPalette) {
  const struct {
    int index;
    vesk_color base, dark, light;
  } cases[] = {
      {2, {0x80, 0x5a, 0x22}, {108, 76, 28}, {153, 108, 40}},
      {19, {0, 0xf0, 0xf0}, {0, 0xc0, 0xf0}, {0x80, 0xff, 0xff}},
      {24, {0xd8, 0xd8, 0xd8}, {0xc0, 0xff, 0xff}, {0xd8, 0xff, 0xff}},
      {25, {0xff, 0x20, 0}, {0xe0, 0, 0}, {0xff, 0xa0, 0}},
      {31, {255, 255, 255}, {216, 216, 216}, {255, 255, 255}},
      {0, {64, 64, 64}, {54, 54, 54}, {76, 76, 76}},
      {35, {64, 64, 64}, {54, 54, 54}, {76, 76, 76}},
  };
  for (const auto &c : cases) {
    vesk_terrain_colors t = vesk_automap_terrain(c.index);
    EXPECT_EQ(t.base, c.base) << c.index;
    EXPECT_EQ(t.dark, c.dark) << c.index;
    EXPECT_EQ(t.light, c.light) << c.index;
  }
}

TEST(AutomapRender, TwoRoomsJoinedByARoadOrStoppedByAWall) {
  for (int kind : {VESK_ROOM_ROAD, VESK_ROOM_TRAIL}) {
    for (int link : {1, 4}) {
      map_text t;
      t.room(11, 11, 10, kind, 5).room(13, 11, 10, kind, 9).link(12, 11, link);
      vesk_automap_model m = decoded(t);
      const int middle = count_colour(m.map_bitmap, kRoadMiddle);
      const int edge = count_colour(m.map_bitmap, kRoadEdge);
      // A walled link (4) stops the path completely, and the link's centre pixel is white.
      if (link == 4) {
        EXPECT_EQ(middle + edge, 0) << kind;
        EXPECT_EQ(m.map_bitmap.get_pixel(centre(m, 12), centre(m, 11)), kWhite);
        continue;
      }
      // Path pixels only within the two rooms' centre band, from one centre to the other.
      EXPECT_GT(middle, kind == VESK_ROOM_ROAD ? 22 : 5) << kind;
      EXPECT_EQ(edge > 0, kind == VESK_ROOM_ROAD);
      for (int y = 0; y < m.map_bitmap.height(); y++)
        for (int x = 0; x < m.map_bitmap.width(); x++) {
          vesk_color p = m.map_bitmap.get_pixel(x, y);
          if (p == kRoadMiddle || p == kRoadEdge) {
            // Path pixels stay between one pixel left of centre(11) = 127 and one right of
            // centre(13) = 149, and within 3 rows of the centre line.
            EXPECT_GE(x, centre(m, 11) - 1);
            EXPECT_LE(x, centre(m, 13) + 1);
            EXPECT_LE(std::abs(y - centre(m, 11)), 3);
          }
        }
    }
  }
}

TEST(AutomapRender, BlendBetweenTwoRoomsRunsFromOneColourToTheOther) {
  map_text t;
  t.room(11, 11, 18, 0, 5).room(11, 13, 3, 0, 9); // navy above green
  vesk_automap_model m = decoded(t);
  const int cx = centre(m, 11), cy = centre(m, 12);
  // The samples are four pixels right of the centre column, on each side of the link row.
  vesk_color top = m.map_bitmap.get_pixel(cx + 4, cy - 1), bottom = m.map_bitmap.get_pixel(cx + 4, cy + 1);
  EXPECT_GT(bottom.green, top.green);
  EXPECT_LT(bottom.blue, top.blue);
}

TEST(AutomapRender, DoorsAndWallsOnStraightLinks) {
  const struct {
    int value;
    vesk_color colour;
    int rows; // lines drawn across the link
  } cases[] = {{2, kGreenDoor, 1}, {3, kRedDoor, 1}, {4, kWhite, 3}, {1, kBlack, 0}};
  for (const auto &c : cases) {
    map_text t;
    // link(11, 0) is a horizontal link on row 6 (mid), x from 123 to 131. link(22, 5) is a
    // vertical link at x = 22 * 11 + 6 = 248.
    t.link(11, 0, c.value).link(22, 5, c.value); // rows and columns on the border count too
    vesk_automap_model m = decoded(t);
    const int s = 11, mid = s / 2 + 1;
    // The two end pixels are shared with the corner wall stubs that any non-zero link gets.
    for (int x = 11 * s + 2; x < 11 * s + s; x++) {
      EXPECT_EQ(m.map_bitmap.get_pixel(x, mid), c.rows ? c.colour : kBlack) << c.value << " x " << x;
      EXPECT_EQ(m.map_bitmap.get_pixel(22 * s + mid, 5 * s + (x - 11 * s)), c.rows ? c.colour : kBlack) << c.value;
      // Only a wall also fills the next row, so a door is a single line and value 1 draws nothing.
      EXPECT_EQ(m.map_bitmap.get_pixel(x, mid + 1), c.rows == 3 ? kWhite : kBlack) << c.value;
    }
  }
}

TEST(AutomapRender, DiagonalPassageAndItsDoorMark) {
  const int s = 11, h = 5;
  for (int f : {0, 2, 3}) {
    map_text t;
    t.room(11, 11, 10, 0, 5).room(13, 13, 10, 0, 9).corner(12, 12, f, 0);
    vesk_automap_model m = decoded(t);
    // The corner's centre pixel: 12 * 11 + 5 + 1 = 138 on both axes.
    const int cx = 12 * s + h + 1, cy = cx;
    // The passage's outer white edges on the up-right and down-left sides of the corner.
    EXPECT_EQ(m.map_bitmap.get_pixel(cx + h + 1, cy - 2), kWhite) << f;
    EXPECT_EQ(m.map_bitmap.get_pixel(cx - h - 1, cy + 2), kWhite) << f;
    const int green = count_colour(m.map_bitmap, kGreenDoor), red = count_colour(m.map_bitmap, kRedDoor);
    // Even corner value 0 gives the passage edges. Only the door mark's colour depends on f.
    EXPECT_EQ(green > 0, f == 2) << f;
    EXPECT_EQ(red > 0, f == 3) << f;
  }
}

TEST(AutomapRender, CornerWithBothDiagonalsWalledDrawsOnlyLinkWalls) {
  const int s = 11, h = 5;
  map_text t;
  t.room(11, 11, 10, 0, 5).room(13, 13, 10, 0, 9).room(13, 11, 10, 0, 7).room(11, 13, 10, 0, 3);
  // Both corner values are 4 and the rooms fill all four sides, but only the link above the corner
  // is non-zero.
  t.corner(12, 12, 4, 4).link(12, 11, 1); // only the link above the corner is set
  vesk_automap_model m = decoded(t);
  const int cx = 12 * s + h + 1, cy = cx;
  // The wall stub for that link runs up from the corner. (cx - 1, cy - h) is one of its pixels
  // beside the centre column.
  EXPECT_EQ(m.map_bitmap.get_pixel(cx, cy - h - 1), kWhite); // wall stub up
  EXPECT_EQ(m.map_bitmap.get_pixel(cx - 1, cy - h), kWhite);
  EXPECT_NE(m.map_bitmap.get_pixel(cx, cy + h), kWhite); // no stub down, left or right
  EXPECT_NE(m.map_bitmap.get_pixel(cx - h, cy), kWhite);
  EXPECT_NE(m.map_bitmap.get_pixel(cx + h, cy), kWhite);
  EXPECT_NE(m.map_bitmap.get_pixel(cx + h + 1, cy - 2), kWhite); // no passage edge
}

TEST(AutomapRender, StarAndChevrons) {
  const int s = 11;
  const struct {
    int flags;
    bool star, up, down;
  } cases[] = {{1 | 8, true, false, false}, {8 | 16, false, true, true}, {8, false, true, false},
               {16, false, false, true},    {1, true, false, false}};
  for (const auto &c : cases) {
    map_text t;
    t.room(11, 11, 3, c.flags, 5);
    vesk_automap_model m = decoded(t);
    const int cx = centre(m, 11), cy = cx;
    auto black_at = [&](int x, int y) { return m.map_bitmap.get_pixel(x, y) == kBlack; };
    // P1 of the star, the ends of the upward and downward chevrons' left arms.
    const int p1x = cx - (int)((s - 2) * std::sin(135.0 * M_PI / 180)), p1y = cy - (int)((s - 2) * std::cos(135.0 * M_PI / 180));
    EXPECT_EQ(black_at(p1x, p1y), c.star) << c.flags;
    // The chevron arm ends sit at cx - 3 and at 11 - 2 - 3 = 6 pixels above or below the centre.
    EXPECT_EQ(black_at(cx - s / 3, cy - s + 2 + s / 3), c.up) << c.flags;
    EXPECT_EQ(black_at(cx - s / 3, cy + s - 2 - s / 3), c.down) << c.flags;
  }
}

} // namespace

// What a screen reader is told: the area name and the exits, round the compass from north.
TEST(AutomapWords, AreaAndExitsInWords) {
  const struct {
    const char *area;
    int mask, logged_in;
    const char *words;
  } rows[] = {
      {"Old Road", 1 | 4 | 256, 1, "Area Old Road, exits north, east, up"},
      {"Old Road", 0, 1, "Area Old Road, no exits"},
      {"", 2 | 8 | 16 | 32 | 64 | 128 | 512, 1, "exits northeast, southeast, south, southwest, west, northwest, down"},
      {"Old Road", 1, 0, ""},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.words);
    vesk_automap_header header;
    header.set_area_name(r.area);
    vesk_fixed_text words;
    vesk_automap_describe(header, r.mask, r.logged_in, words);
    EXPECT_STREQ(words.c_str(), r.words);
  }
}
