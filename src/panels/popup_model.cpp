// The popups of one connection: payload reader, creation with its limit, toggling with the
// on-screen check, numbering, geometry records and the "&Popups" menu model.
#include "panels/popup_model.h"

#include "config/settings.h"
#include "panels/panel_text.h"
#include "support/log.h"

#include <cstdlib>
#include <cstring>

vesk_popup_view::~vesk_popup_view() = default;
vesk_popup_host::~vesk_popup_host() = default;

namespace {

// The next line of *cursor into line (cut at 5999 bytes); false when it has no newline.
bool take_line(const char **cursor, vesk_fixed_text &line) {
  // A final line without a newline is not taken.
  const char *end = std::strchr(*cursor, '\n');
  if (!end)
    return false;
  line.clear();
  line.append(*cursor, (int)(end - *cursor));
  *cursor = end + 1;
  return true;
}

// A decimal number at *p (non-numbers read as 0), moving past it and the blanks after it.
int read_number(const char **p) {
  while (**p == ' ' || **p == '\t')
    (*p)++;
  char *end = nullptr;
  // A token that is not a number is skipped whole and reads as 0, so for "abc 12" the next read
  // gives 12.
  long v = std::strtol(*p, &end, 10);
  if (end == *p) {
    while (**p && **p != ' ' && **p != '\t')
      (*p)++;
    return 0;
  }
  *p = end;
  // Values are clamped to ±100000.
  if (v > 100000)
    return 100000;
  if (v < -100000)
    return -100000;
  return (int)v;
}

bool has_word(const char *text, const char *word) {
  const size_t n = std::strlen(word);
  // A hit counts only as a whole word: it must start the text or follow a space or tab, and end at
  // the text's end, a blank or a line end, so "nowrapped" does not match "nowrap". The search
  // resumes after each partial hit.
  for (const char *p = text; (p = std::strstr(p, word)); p += n) {
    bool starts = p == text || p[-1] == ' ' || p[-1] == '\t';
    bool ends = p[n] == 0 || p[n] == ' ' || p[n] == '\t' || p[n] == '\n' || p[n] == '\r';
    if (starts && ends)
      return true;
  }
  return false;
}

} // namespace

// The payload is four newline-terminated lines: name, title, "columns rows" and command. Any text
// after them is searched for option words. When a line is missing, 0 is returned and request may
// be partly filled.
int vesk_read_window_create(const char *payload, vesk_window_create_request &request) {
  static const char *const missing[4] = {
      "Error in vesk_popup_manager::create_window(), no name.\n",
      "Error in vesk_popup_manager::create_window(), no title.\n",
      "Error in vesk_popup_manager::create_window(), no size.\n",
      "Error in vesk_popup_manager::create_window(), no command.\n",
  };
  const char *cursor = payload ? payload : "";
  vesk_fixed_text size, command;
  vesk_fixed_text *lines[4] = {&request.name, &request.title, &size, &command};
  for (int i = 0; i < 4; i++) {
    if (!take_line(&cursor, *lines[i])) {
      if (vesk_debug_level > 1)
        format_message("%s", missing[i]);
      return 0;
    }
  }
  const char *p = size.c_str();
  request.columns = read_number(&p);
  request.rows = read_number(&p);
  // The command is cut to the request's field. A refused client command is blanked, but the window
  // is still created.
  vesk_copy_cut(request.command, (int)sizeof request.command, command.c_str());
  if (!vesk_server_command_allowed(request.command)) {
    if (vesk_debug_level > 1)
      format_message("Warning in vesk_popup_manager::create_window(), client command '%s' refused.\n", request.command);
    request.command[0] = 0;
  }
  request.noscroll = has_word(cursor, "noscroll");
  request.nowrap = has_word(cursor, "nowrap");
  request.menuonly = has_word(cursor, "menuonly");
  return 1;
}

vesk_popup_model::vesk_popup_model(vesk_popup_host &h) : host(h) {}

vesk_popup_entry *vesk_popup_model::create_window(const char *payload) {
  std::unique_ptr<vesk_window_create_request> request(new vesk_window_create_request);
  if (!vesk_read_window_create(payload, *request))
    return nullptr;
  return create_window(*request);
}

vesk_popup_entry *vesk_popup_model::create_window(const vesk_window_create_request &request) {
  // A duplicate name is refused and leaves the existing entry unchanged.
  if (lookup(request.name.c_str()))
    return nullptr;
  if ((int)entries.size() >= VESK_POPUP_LIMIT) {
    // A server that defines windows without end must not fill the screen with them.
    if (!limit_logged && vesk_debug_level > 0)
      format_message("Warning in vesk_popup_manager::create_window(), more than %d popup windows, refusing '%.99s'.\n",
                     VESK_POPUP_LIMIT, request.name.c_str());
    // The flag is set even when nothing was logged, so the warning appears at most once until
    // destroy_all clears it.
    limit_logged = true;
    return nullptr;
  }
  std::unique_ptr<vesk_popup_entry> entry(new vesk_popup_entry);
  entry->name.set(request.name.c_str());
  entry->title.set(request.title.c_str());
  std::memcpy(entry->command, request.command, sizeof entry->command);
  entry->columns = request.columns;
  entry->rows = request.rows;
  entry->noscroll = request.noscroll;
  entry->nowrap = request.nowrap;
  entry->menuonly = request.menuonly;
  entry->view = host.create_view(*entry);
  // When the host makes no view, the unique_ptr frees the entry and nothing is recorded.
  if (!entry->view)
    return nullptr;

  // A stored width above 0 restores the saved size; otherwise the view is fitted to its text. The
  // position always comes from the record. The record is written back carrying the requested size.
  vesk_popup_geometry record = vesk_config::get_popup_geometry(entry->name.c_str());
  record.requested_width = entry->columns;
  record.requested_height = entry->rows;
  if (record.width > 0)
    entry->view->resize(record.width, record.height);
  else
    entry->view->fit_to_text(entry->columns, entry->rows);
  entry->view->move(record.x, record.y);
  vesk_config::set_popup_geometry(record);

  // Past VESK_POPUP_MENU_LIMIT, the window is still created but is given no menu id here.
  if (menu_count >= VESK_POPUP_MENU_LIMIT) {
    if (vesk_debug_level > 1)
      format_message("vesk_mw::add_popup_menu_item : too many popup windows!\n");
  } else {
    entry->menu_id = VESK_POPUP_MENU_FIRST_ID + menu_count++;
  }

  vesk_popup_entry *made = entry.get();
  // entries owns the entry. buttons and menu_only hold borrowed pointers, newest first, and
  // toggle_number counts through them.
  entries.push_back(std::move(entry));
  std::vector<vesk_popup_entry *> &list = made->menuonly ? menu_only : buttons;
  list.insert(list.begin(), made);
  if (!made->menuonly)
    host.buttons_changed();
  host.menu_changed();
  return made;
}

vesk_popup_entry *vesk_popup_model::lookup(const char *name) {
  if (!name)
    return nullptr;
  for (vesk_popup_entry *e : buttons)
    if (std::strcmp(e->name.c_str(), name) == 0)
      return e;
  for (vesk_popup_entry *e : menu_only)
    if (std::strcmp(e->name.c_str(), name) == 0)
      return e;
  return nullptr;
}

bool vesk_popup_model::is_checked(const vesk_popup_entry &entry) const { return entry.view && entry.view->is_shown(); }

void vesk_popup_model::toggle(vesk_popup_entry &entry) {
  // The entry must have a view; create_window keeps no entry without one.
  vesk_popup_view &view = *entry.view;
  vesk_fixed_text line;
  if (view.is_shown()) {
    view.set_button_state(0);
    line.set("qvclwindow close ");
    line.append(entry.name.c_str());
    host.send_command(line.c_str(), 0);
    view.show(false);
  } else {
    view.set_button_state(1);
    line.set("qvclwindow open ");
    line.append(entry.name.c_str());
    host.send_command(line.c_str(), 0);
    host.send_command(entry.command, 0);
    // Where the hidden window was, or where its record put it: read before showing, since a
    // window manager places a window that appears wherever it likes, and moved there after.
    int x = 0, y = 0, width = 0, height = 0;
    view.get_geometry(x, y, width, height);
    view.show(true);
    if (vesk_debug_level > 1)
      format_message("vesk_popup_button::toggle_state(), position %d, %d.\n", x, y);
    int screen_width = 0, screen_height = 0;
    host.screen_size(screen_width, screen_height);
    // x is reset when more than half the window would be off either side. With width 400 on a 1920
    // screen, x must lie strictly between -200 and 1720. y is reset when it is negative or within
    // 20 px of the bottom.
    if (x <= -width / 2 || x >= screen_width - width / 2) {
      if (vesk_debug_level > 1)
        format_message("Warning in vesk_popup_button::toggle_state(), X value %d too near display edge %d, resetting.\n",
                       x, screen_width);
      x = VESK_POPUP_DEFAULT_POSITION;
    }
    if (y < 0 || y >= screen_height - 20) {
      if (vesk_debug_level > 1)
        format_message("Warning in vesk_popup_button::toggle_state(), Y value %d too near display edge %d, resetting.\n",
                       y, screen_height);
      y = VESK_POPUP_DEFAULT_POSITION;
    }
    view.move(x, y);
  }
  host.menu_changed();
  host.focus_input();
}

bool vesk_popup_model::toggle_number(int n, int connection_state) {
  // Only connection_state 2 is accepted. n is 1-based and counts buttons first: with 3 buttons and
  // 2 menu-only entries, n = 4 gives menu_only[0] and n = 6 gives false.
  if (connection_state != 2 || n < 1)
    return false;
  int index = n - 1;
  vesk_popup_entry *e = nullptr;
  if (index < (int)buttons.size())
    e = buttons[index];
  else if (index - (int)buttons.size() < (int)menu_only.size())
    e = menu_only[index - buttons.size()];
  if (!e)
    return false;
  toggle(*e);
  return true;
}

vesk_popup_entry *vesk_popup_model::find_menu_id(int id) {
  for (auto &e : entries)
    if (e->menu_id == id)
      return e.get();
  return nullptr;
}

bool vesk_popup_model::menu_command(int id) {
  // The reset item is handled before any id lookup.
  if (id == VESK_POPUP_MENU_RESET) {
    reset_positions();
    return true;
  }
  vesk_popup_entry *e = find_menu_id(id);
  if (!e)
    return false;
  toggle(*e);
  return true;
}

void vesk_popup_model::store_geometry(vesk_popup_entry &entry) {
  // Other record fields, such as the requested size, are kept; only the position and size are
  // overwritten.
  vesk_popup_geometry record = vesk_config::get_popup_geometry(entry.name.c_str());
  entry.view->get_geometry(record.x, record.y, record.width, record.height);
  vesk_config::set_popup_geometry(record);
}

void vesk_popup_model::save_geometry() {
  for (auto &e : entries)
    store_geometry(*e);
}

void vesk_popup_model::reset_positions() {
  for (auto &e : entries) {
    e->view->move(VESK_POPUP_DEFAULT_POSITION, VESK_POPUP_DEFAULT_POSITION);
    e->view->fit_to_text(e->columns, e->rows);
    vesk_popup_geometry record = vesk_config::get_popup_geometry(e->name.c_str());
    record.x = record.y = VESK_POPUP_DEFAULT_POSITION;
    // A zero width makes the next create_window fit the view to its text again.
    record.width = record.height = 0;
    vesk_config::set_popup_geometry(record);
  }
}

void vesk_popup_model::destroy_all() {
  // Geometry is saved first, while the entries and their views still exist. The borrowed lists are
  // cleared before the owning vector, and menu_count restarts the ids.
  save_geometry();
  bool had_buttons = !buttons.empty();
  buttons.clear();
  menu_only.clear();
  entries.clear();
  menu_count = 0;
  limit_logged = false;
  if (had_buttons)
    host.buttons_changed();
  host.menu_changed();
}

std::vector<vesk_popup_menu_item> vesk_popup_model::menu_items() const {
  std::vector<vesk_popup_menu_item> items;
  // With no menu ids given, which includes before any window is created, the menu is a single
  // disabled placeholder.
  if (menu_count == 0) {
    items.emplace_back();
    items.back().id = VESK_POPUP_MENU_NOT_CONNECTED;
    items.back().label.set("Not Connected");
    items.back().enabled = false;
    return items;
  }
  // Newest at the top, as each was inserted there.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    const vesk_popup_entry &e = **it;
    // Entries created past the menu limit have no id and are left out.
    if (!e.menu_id)
      continue;
    items.emplace_back();
    vesk_popup_menu_item &item = items.back();
    item.id = e.menu_id;
    // Server names pass through the menu-label filter, so "&" and control characters cannot change
    // the item.
    vesk_menu_label_from_server(e.name.c_str(), item.label);
    item.kind = vesk_menu_check;
    item.checked = is_checked(e);
  }
  items.emplace_back();
  items.back().kind = vesk_menu_separator;
  items.emplace_back();
  items.back().id = VESK_POPUP_MENU_RESET;
  items.back().label.set("&Reset Window Positions");
  return items;
}
