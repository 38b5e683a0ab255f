// The automap's state: reading "map" payloads into the grid, the queue of maps that wait for the
// view to stop sliding, the slide, jolt and fade steps, sizes, and the "dirs" payload.
#include "panels/automap.h"

#include "support/log.h"
#include "support/random.h"
#include "support/words.h"

#include <cstring>

const vesk_automap_direction vesk_automap_directions[11] = {
    {"", "", 0, 0},
    {"east", "E", 90, 4},
    {"southeast", "SE", 135, 8},
    {"south", "S", 180, 16},
    {"southwest", "SW", -135, 32},
    {"west", "W", 270, 64},
    {"northwest", "NW", -45, 128},
    {"north", "N", 0, 1},
    {"northeast", "NE", 45, 2},
    {"down", "D", 180, 512},
    {"up", "U", 0, 256},
};

vesk_automap_model::vesk_automap_model(int size) {
  cell_size = size < min_cell_size ? min_cell_size : size;
  set_size(cell_size);
}

int vesk_automap_model::clamp_cell_size(int value) {
  value |= 1;
  if (value < min_cell_size)
    return min_cell_size;
  if (value > max_cell_size)
    return max_cell_size;
  return value;
}

void vesk_automap_model::set_size(int value) {
  cell_size = clamp_cell_size(value);
  render();
}

namespace {

// Reads the payload slot by slot, never past its end.
struct payload_reader {
  const unsigned char *p;
  int length;
  int pos = 0;

  bool at_end() const { return pos >= length; }
  bool at_newline() const { return pos < length && p[pos] == '\n'; }
  int take() { return pos < length ? p[pos++] : -1; }
  void skip_newlines() {
    while (pos < length && p[pos] == '\n')
      pos++;
  }
  void skip_line() {
    while (pos < length && p[pos] != '\n')
      pos++;
  }
};

void log_bogus(const char *section, int code) {
  if (vesk_debug_level >= 2)
    format_message("Error in vesk_automap_renderer::display_socket_data() - bogus char '%d' found in section %s.\n",
                   code, section);
}

} // namespace

void vesk_automap_model::parse(const char *data, int length) {
  payload_reader in{(const unsigned char *)data, length};
  if (!data || length <= 0)
    return;
  in.take(); // the direction character, looked at by decode

  // One line slot: up to max characters handed to store(index, code); a longer line logs its
  // first surplus character and the rest of the line is skipped.
  auto read_slot = [&](int max, const char *section, auto store) {
    if (in.at_newline()) {
      in.skip_newlines();
      return;
    }
    int n = 0;
    while (!in.at_end() && !in.at_newline()) {
      int c = in.take();
      if (n >= max) {
        log_bogus(section, c);
        in.skip_line();
        break;
      }
      store(n++, c);
    }
    in.skip_newlines();
  };

  for (int row = 0; row < 12 && !in.at_end(); row++)
    read_slot(11, "1", [&](int i, int c) { grid[2 * i + 1][2 * row][0] = c - 64; });
  for (int row = 0; row < 11 && !in.at_end(); row++)
    read_slot(12, "2", [&](int i, int c) { grid[2 * i][2 * row + 1][0] = c - 64; });
  for (int row = 0; row < 12 && !in.at_end(); row++)
    read_slot(12, "2a", [&](int i, int c) { grid[2 * i][2 * row][0] = c & 63; });
  for (int row = 0; row < 12 && !in.at_end(); row++)
    read_slot(12, "2b", [&](int i, int c) { grid[2 * i][2 * row][0] |= (c & 63) << 16; });

  for (int row = 0; row < 11 && !in.at_end(); row++) {
    const int y = 2 * row + 1;
    if (in.at_newline()) {
      in.skip_newlines();
      continue;
    }
    int rooms = 0;
    // The end of a line is looked for only between whole groups of four characters.
    while (!in.at_end() && !in.at_newline()) {
      if (rooms >= 11) {
        log_bogus("3", in.take());
        in.skip_line();
        break;
      }
      const int x = 2 * rooms + 1;
      // A group cut short by the end of the payload keeps zeros for what is missing.
      for (int k = 0; k < 4 && !in.at_end(); k++)
        grid[x][y][k] = in.take() - 64;
      rooms++;
    }
    in.skip_newlines();
  }

  if (!in.at_end())
    transition = in.take() - 64;
}

void vesk_automap_model::decode(const char *data, int length) {
  std::memset(grid, 0, sizeof grid);
  offset_x = offset_y = 0;
  fade_counter = 0;
  transition = 0;
  if (!data)
    length = 0;
  parse(data, length);
  if (transition == 1)
    fade_counter = 1;
  else if (transition == 2)
    fade_counter = 9;
  render();
  const int d = 2 * cell_size;
  static const int slide[8][2] = {{0, 1}, {-1, 0}, {0, -1}, {1, 0}, {-1, 1}, {-1, -1}, {1, -1}, {1, 1}};
  const int letter = length > 0 ? (unsigned char)data[0] : 0;
  if (letter >= 'A' && letter <= 'H') {
    offset_x = slide[letter - 'A'][0] * d;
    offset_y = slide[letter - 'A'][1] * d;
  }
}

void vesk_automap_model::receive_map(const char *data, int length) {
  if (!data || length < 0)
    length = 0;
  // A map that arrived while others wait goes behind them, or the next step would decode an
  // older one over it.
  if (!sliding() && queue.empty()) {
    decode(data, length);
    return;
  }
  if (length > max_payload) {
    if (vesk_debug_level >= 2)
      format_message("queue_socket_data() - automap too big, got len %d.\n", length);
    length = max_payload;
  }
  if ((int)queue.size() >= queue_limit) {
    if (!queue_overflow_logged && vesk_debug_level > 0)
      format_message("Warning in vesk_automap_renderer::queue_socket_data() - more than %d maps waiting, dropping "
                     "the oldest.\n",
                     queue_limit);
    queue_overflow_logged = 1;
    while ((int)queue.size() >= queue_limit)
      queue.pop_front();
  }
  queue.emplace_back(data ? data : "", (size_t)length);
}

int vesk_automap_model::walkfail(const char *payload) {
  int value = -1;
  if (sliding() || !payload || !parse_int(payload, &value) || value < 0 || value > 7)
    return 0;
  const int j = 2 * cell_size / 3;
  static const int jolt[8][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
  offset_x = jolt[value][0] * j;
  offset_y = jolt[value][1] * j;
  animating = 1;
  return 1;
}

namespace {
int towards_zero(int value, int step) {
  if (value > 0)
    return value > step ? value - step : 0;
  if (value < 0)
    return -value > step ? value + step : 0;
  return 0;
}
} // namespace

int vesk_automap_model::animate() {
  if (!animating)
    return 0;
  int step = (cell_size + vesk_main_random.below(4)) / 4 + speed;
  if (step < 1)
    step = 1;
  offset_x = towards_zero(offset_x, step);
  offset_y = towards_zero(offset_y, step);
  if (fade_counter) {
    if (transition == 1)
      fade_counter = fade_counter >= 9 ? 0 : fade_counter + 1;
    else
      fade_counter--;
    if (fade_counter < 0)
      fade_counter = 0;
  }
  if (sliding())
    return 1;
  if (!queue.empty()) {
    std::string next = std::move(queue.front());
    queue.pop_front();
    decode(next.data(), (int)next.size());
    if (queue.size() >= 2)
      speed++;
    else if (queue.size() == 1 && speed >= 2)
      speed--;
    return 1;
  }
  queue_overflow_logged = 0;
  if (speed > 0)
    speed--;
  animating = 0;
  return 1;
}

void vesk_automap_model::clear() {
  std::memset(grid, 0, sizeof grid);
  queue.clear();
  queue_overflow_logged = 0;
  offset_x = offset_y = 0;
  fade_counter = 0;
  speed = 0;
  render();
}

void vesk_automap_header::set_area_name(const char *text) {
  area_name.assign(text ? text : "");
  if (area_name.size() > 5999)
    area_name.resize(5999);
}

void vesk_automap_describe(const vesk_automap_header &header, int exit_mask, int logged_in, vesk_fixed_text &out) {
  out.clear();
  if (!logged_in)
    return;
  if (!header.area_name.empty())
    out.appendf("Area %s, ", header.area_name.c_str());
  // Round the compass from north, then up and down.
  static const int order[] = {7, 8, 1, 2, 3, 4, 5, 6, 10, 9};
  const char *separator = "exits ";
  for (int d : order) {
    if (exit_mask & vesk_automap_directions[d].exit_bit) {
      out.appendf("%s%s", separator, vesk_automap_directions[d].word);
      separator = ", ";
    }
  }
  if (*separator == 'e')
    out.append("no exits");
}

vesk_dirs_payload vesk_parse_dirs(const char *payload) {
  vesk_dirs_payload out;
  if (!payload)
    payload = "";
  while (*payload == ' ' || *payload == '\t' || *payload == '\n')
    payload++;
  if (word_equal(payload, "on"))
    out.enable = 1;
  else if (word_equal(payload, "off"))
    out.enable = 0;
  const char *second = next_arg(payload);
  if (second) {
    // Two base-32 digits with "A" as zero; a missing second digit reads as the terminator.
    int c0 = (unsigned char)second[0];
    int c1 = second[0] ? (unsigned char)second[1] : 0;
    out.has_mask = 1;
    // Only the ten direction bits: a short word or characters below "A" would give a negative
    // mask, which lights every exit.
    out.mask = (((c0 - 'A') * 32) | (c1 - 'A')) & 0x3FF;
  }
  return out;
}
