// The menu bar as data: every menu, submenu, separator and item of the main window with its id,
// label (with "&" accelerator), kind and the setting or action it drives. The toolkit builds the
// bar from this table; the main window has one handler per action.
#pragma once

enum vesk_menu_kind {
  vesk_menu_begin,     // a top-level menu starts (label)
  vesk_menu_submenu,   // a submenu starts inside the current menu (label)
  vesk_menu_end,       // the innermost open menu or submenu ends
  vesk_menu_separator,
  vesk_menu_normal,
  vesk_menu_check,
  vesk_menu_radio,
};

enum vesk_menu_action {
  vesk_menu_no_action,
  vesk_menu_connect,
  vesk_menu_disconnect,
  vesk_menu_save_log,
  vesk_menu_clear_scrollback,
  vesk_menu_find,
  vesk_menu_save_and_quit,
  vesk_menu_quit,
  vesk_menu_toggle_setting,   // a check item: the setting takes the item's new mark
  vesk_menu_choose_setting,   // a radio item: the setting takes the item's value
  vesk_menu_system_audio,
  vesk_menu_default_preferences,
  vesk_menu_default_theme,
  vesk_menu_font_colors,      // value: font_colors_setting
  vesk_menu_bigger_font,
  vesk_menu_smaller_font,
  vesk_menu_change_font,
  vesk_menu_change_button_font,
  vesk_menu_automap,
  vesk_menu_docked_map,
  vesk_menu_map_size,         // value: the automap's cell size
  vesk_menu_map_bigger,
  vesk_menu_map_smaller,
  vesk_menu_web_link,         // value: index into vesk_web_links
  vesk_menu_keyboard_help,
  vesk_menu_basic_commands,
  vesk_menu_more_commands,
  vesk_menu_about,
};

struct vesk_menu_item {
  vesk_menu_kind kind;
  int id;            // 0 for menus, submenus, ends and separators
  const char *label; // null for ends and separators
  vesk_menu_action action;
  int (*get)();      // the character setting a check or radio item shows, if any
  void (*set)(int);
  int value;         // radio value, map size, palette or web link index
  bool enabled;      // false: shown greyed
};

// The whole tree in menu-bar order.
extern const vesk_menu_item vesk_menu_items[];
extern const int vesk_menu_item_count;
// The item with this id, or null.
const vesk_menu_item *vesk_find_menu_item(int id);

// The top-level menu whose items the popup manager replaces, and its first item.
extern const char *const vesk_popups_menu_label;
const int vesk_popups_not_connected_id = 110;
// The map-size items, enabled only while the automap is shown.
const int vesk_first_map_size_id = 71, vesk_last_map_size_id = 75;

// A page of the game's web server opened by a menu item.
struct vesk_web_link {
  int id;
  const char *path;
  bool help_server; // port 8080 of the second host
  const char *line; // shown when the browser started
};
extern const vesk_web_link vesk_web_links[];
extern const int vesk_web_link_count;
const vesk_web_link *vesk_find_web_link(int id);

// The palette names of the Font Colors items, by font_colors_setting.
const char *vesk_font_colors_palette(int setting);
