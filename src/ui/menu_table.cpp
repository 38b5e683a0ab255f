// The main window's menu tree, its web pages and palette names.
#include "ui/menu_table.h"

#include "config/settings.h"

namespace {

using C = vesk_config;

// Opens a top-level menu. Like submenu, end and separator, it has id 0, no action and no setting,
// so vesk_find_menu_item never returns it.
constexpr vesk_menu_item menu(const char *label) {
  return {vesk_menu_begin, 0, label, vesk_menu_no_action, nullptr, nullptr, 0, true};
}
// Opens a submenu inside whichever menu or submenu is open, and the next unmatched end() closes
// it.
constexpr vesk_menu_item submenu(const char *label) {
  return {vesk_menu_submenu, 0, label, vesk_menu_no_action, nullptr, nullptr, 0, true};
}
// Closes the innermost open menu or submenu, so begin/submenu and end entries must pair up like
// brackets across the table.
constexpr vesk_menu_item end() { return {vesk_menu_end, 0, nullptr, vesk_menu_no_action, nullptr, nullptr, 0, true}; }
constexpr vesk_menu_item separator() {
  return {vesk_menu_separator, 0, nullptr, vesk_menu_no_action, nullptr, nullptr, 0, true};
}
// A plain command. Its value defaults to 0 and matters only to actions that read it, such as the
// map-size items.
constexpr vesk_menu_item item(int id, const char *label, vesk_menu_action action, int value = 0) {
  return {vesk_menu_normal, id, label, action, nullptr, nullptr, value, true};
}
// A check item bound to a setting: get supplies its mark, and set receives the new mark through
// vesk_menu_toggle_setting.
constexpr vesk_menu_item check(int id, const char *label, int (*get)(), void (*set)(int)) {
  return {vesk_menu_check, id, label, vesk_menu_toggle_setting, get, set, 0, true};
}
// A radio item whose value is what vesk_menu_choose_setting hands to set. Every radio of one group
// shares the same get and set.
constexpr vesk_menu_item radio(int id, const char *label, int (*get)(), void (*set)(int), int value) {
  return {vesk_menu_radio, id, label, vesk_menu_choose_setting, get, set, value, true};
}

// Nine colour radios with consecutive ids from first. THEME_RADIOS(45, ...) gives ids 45 to 53 and
// THEME_RADIOS(36, ...) gives 36 to 44, so neither collides with the other or with Background
// Styles, which starts at 54. The values are not in id order, so the setting value has to be read
// from each entry and never from its position.
#define THEME_RADIOS(first, getter, setter)                                                                \
  radio(first + 0, "Red", getter, setter, 2), radio(first + 1, "Brown", getter, setter, 40),               \
      radio(first + 2, "Yellow", getter, setter, 0), radio(first + 3, "YGreen", getter, setter, 50),       \
      radio(first + 4, "Green", getter, setter, 60), radio(first + 5, "Cyan", getter, setter, 70),         \
      radio(first + 6, "Blue", getter, setter, 1), radio(first + 7, "Purple", getter, setter, 80),         \
      radio(first + 8, "Grey", getter, setter, 90)

} // namespace

// One named constant, so other code can name the Popups menu by the same text the table gives it.
const char *const vesk_popups_menu_label = "&Popups";

// Each menu() or submenu() opens a level and each end() closes it, so entry order here is display
// order. Every id is unique except 83, which appears under both Maps and Online Info; both entries
// run vesk_menu_web_link. Some entries are spelled out instead of built with check or radio
// because they pair a getter with a special action or with no setter: Enable Sounds, the Font
// Colors radios, Automap, Docked Map, and the greyed Not Connected placeholder.
const vesk_menu_item vesk_menu_items[] = {
    menu("&File"),
    item(1, "&Connect", vesk_menu_connect),
    item(2, "&Disconnect", vesk_menu_disconnect),
    separator(),
    item(3, "&Save Logfile", vesk_menu_save_log),
    check(120, "L&og This Session", C::get_session_log, C::set_session_log),
    separator(),
    // Control-F opens it from the input line.
    item(122, "&Find...", vesk_menu_find),
    item(6, "C&lear Scrollback", vesk_menu_clear_scrollback),
    separator(),
    item(4, "Save and &Quit", vesk_menu_save_and_quit),
    // Without an accelerator: Control-Q belongs to the input line. "Q" is Save and Quit's letter.
    item(5, "Q&uit", vesk_menu_quit),
    end(),

    menu("&Preferences"),
    submenu("Layout"),
    radio(7, "Embedded", C::get_current_layout, C::set_current_layout, 0),
    radio(8, "Left Top", C::get_current_layout, C::set_current_layout, 1),
    radio(9, "Left Bottom", C::get_current_layout, C::set_current_layout, 2),
    end(),
    submenu("Group Display"),
    radio(19, "Off", C::get_group_status_display, C::set_group_status_display, 0),
    radio(21, "Vertical", C::get_group_status_display, C::set_group_status_display, 1),
    radio(20, "Horizontal", C::get_group_status_display, C::set_group_status_display, 2),
    separator(),
    check(22, "Bar Invert", C::get_group_status_inverted_bars, C::set_group_status_inverted_bars),
    end(),
    check(14, "&Status Bar", C::get_status_bar, C::set_status_bar),
    check(15, "S&ky Bar", C::get_sky_bar, C::set_sky_bar),
    check(16, "HP Bar", C::get_hpbar_enable, C::set_hpbar_enable),
    check(18, "Enemy HP Bar", C::get_enemy_hpbar_enable, C::set_enemy_hpbar_enable),
    check(17, "E&xp Bar", C::get_exp_display, C::set_exp_display),
    check(25, "Show &Color Flash Events", C::get_colorflash_enable, C::set_colorflash_enable),
    check(23, "Tabbed &Channel Window", C::get_channel_window_enable, C::set_channel_window_enable),
    check(24, "D&uplicate Channel Sends in Main Window", C::get_channel_window_dupe, C::set_channel_window_dupe),
    check(10, "&Popup Buttons", C::get_popup_display, C::set_popup_display),
    check(13, "&Function Key Buttons", C::get_fkey_button_display, C::set_fkey_button_display),
    check(12, "&Direction Buttons", C::get_direction_button_enable, C::set_direction_button_enable),
    check(11, "&Hint Buttons", C::get_hint_button_enable, C::set_hint_button_enable),
    check(26, "Select &Last Command", C::get_cmd_pushthrough, C::set_cmd_pushthrough),
    check(28, "&Enable Local Echo", C::get_local_echo, C::set_local_echo),
    check(27, "Command Separator", C::get_cmd_separator, C::set_cmd_separator),
    check(29, "Move Using &Number Pad", C::get_keypad_walking, C::set_keypad_walking),
    check(30, "Main Scrollbar", C::get_mw_scrollbar_enable, C::set_mw_scrollbar_enable),
    check(31, "Locking Scrollback", C::get_locking_scrollback_enable, C::set_locking_scrollback_enable),
    submenu("Scrollback Lines"),
    radio(123, "Unlimited", C::get_scrollback_lines, C::set_scrollback_lines, 0),
    radio(124, "10 000", C::get_scrollback_lines, C::set_scrollback_lines, 10000),
    radio(125, "50 000", C::get_scrollback_lines, C::set_scrollback_lines, 50000),
    radio(126, "100 000", C::get_scrollback_lines, C::set_scrollback_lines, 100000),
    radio(127, "500 000", C::get_scrollback_lines, C::set_scrollback_lines, 500000),
    end(),
    check(32, "Enable URL Linking", C::get_url_hotlinking, C::set_url_hotlinking),
    check(121, "Speak &Incoming Text", C::get_speak_incoming, C::set_speak_incoming),
    {vesk_menu_check, 34, "Enable Sounds", vesk_menu_system_audio, C::GetSystemAudio, C::SetSystemAudio, 0, true},
    item(35, "Use Default Preferences", vesk_menu_default_preferences),
    end(),

    menu("&Themes"),
    submenu("Button Colors"),
    THEME_RADIOS(45, C::get_current_theme, C::set_current_theme),
    end(),
    submenu("Background Colors"),
    THEME_RADIOS(36, C::get_current_background_theme, C::set_current_background_theme),
    end(),
    submenu("Background Styles"),
    radio(54, "None", C::get_theme_bg_setting, C::set_theme_bg_setting, 0),
    radio(55, "Solid", C::get_theme_bg_setting, C::set_theme_bg_setting, 1),
    radio(56, "Maze1", C::get_theme_bg_setting, C::set_theme_bg_setting, 2),
    radio(57, "Maze2", C::get_theme_bg_setting, C::set_theme_bg_setting, 3),
    radio(58, "Maze3", C::get_theme_bg_setting, C::set_theme_bg_setting, 5),
    radio(59, "Bubbles", C::get_theme_bg_setting, C::set_theme_bg_setting, 4),
    end(),
    item(60, "Default Color/Background", vesk_menu_default_theme),
    separator(),
    submenu("Font Colors"),
    {vesk_menu_radio, 61, "Default", vesk_menu_font_colors, C::get_font_colors_setting, nullptr, 0, true},
    {vesk_menu_radio, 62, "ZMud Font Colors", vesk_menu_font_colors, C::get_font_colors_setting, nullptr, 2, true},
    {vesk_menu_radio, 63, "GMud Font Colors", vesk_menu_font_colors, C::get_font_colors_setting, nullptr, 3, true},
    {vesk_menu_radio, 64, "Bright Font Colors", vesk_menu_font_colors, C::get_font_colors_setting, nullptr, 1, true},
    end(),
    item(65, "Bigger Font", vesk_menu_bigger_font),
    item(66, "Smaller Font", vesk_menu_smaller_font),
    check(33, "Compact Font", C::get_compact_mode, C::set_compact_mode),
    separator(),
    item(67, "Change &Font", vesk_menu_change_font),
    item(68, "Change &Button Font", vesk_menu_change_button_font),
    end(),

    menu(vesk_popups_menu_label),
    {vesk_menu_normal, vesk_popups_not_connected_id, "Not Connected", vesk_menu_no_action, nullptr, nullptr, 0, false},
    end(),

    menu("&Maps"),
    item(83, "&Online Maps", vesk_menu_web_link),
    separator(),
    {vesk_menu_check, 69, "&Automap", vesk_menu_automap, C::get_automap_display, nullptr, 0, true},
    {vesk_menu_check, 70, "Docked Map", vesk_menu_docked_map, C::get_automap_docked, nullptr, 0, true},
    separator(),
    item(71, "Big Map", vesk_menu_map_size, 15),
    item(72, "Medium Map", vesk_menu_map_size, 11),
    item(73, "Small Map", vesk_menu_map_size, 7),
    separator(),
    item(74, "Increase Map Size", vesk_menu_map_bigger),
    item(75, "Decrease Map Size", vesk_menu_map_smaller),
    end(),

    menu("Online &Info"),
    item(79, "Quorveth &Web Site", vesk_menu_web_link),
    item(80, "Player &Forums", vesk_menu_web_link),
    item(82, "&Help Search", vesk_menu_web_link),
    separator(),
    item(83, "&Maps", vesk_menu_web_link),
    item(86, "&Quests", vesk_menu_web_link),
    item(85, "S&pells and Skills", vesk_menu_web_link),
    item(84, "&Shops and Stores", vesk_menu_web_link),
    separator(),
    item(88, "Game &Rules", vesk_menu_web_link),
    item(89, "All &Commands", vesk_menu_web_link),
    item(90, "S&ocials", vesk_menu_web_link),
    item(91, "F.A.&Q.", vesk_menu_web_link),
    separator(),
    item(92, "Recent &Changes", vesk_menu_web_link),
    end(),

    menu("&Help"),
    item(76, "&Keyboard Shortcuts", vesk_menu_keyboard_help),
    item(77, "&Basic Commands", vesk_menu_basic_commands),
    item(78, "&More Commands", vesk_menu_more_commands),
    separator(),
    item(93, "&About", vesk_menu_about),
    end(),
};

// Counts every entry, including begin, end and separator rows, not only clickable items.
const int vesk_menu_item_count = (int)(sizeof vesk_menu_items / sizeof vesk_menu_items[0]);

// Linear search in table order. An id of 0 or below never matches, so asking for a menu, submenu,
// end or separator returns null. For the duplicated id 83 the Maps entry is found first.
const vesk_menu_item *vesk_find_menu_item(int id) {
  for (const vesk_menu_item &i : vesk_menu_items)
    if (id > 0 && i.id == id)
      return &i;
  return nullptr;
}

// Each id equals the id of the menu item that opens the page. Those items all carry value 0, so
// the page is found by id through vesk_find_web_link and not by index. Id 83 serves both Maps
// entries.
const vesk_web_link vesk_web_links[] = {
    {79, "/?qv", false, "\nOpening the main Quorveth web page in your browser..."},
    {80, "/forum", false, "\nOpening the Quorveth Player Forums in your browser..."},
    {82, "/help", true, "\nOpening the help page search engine in your browser..."},
    {83, "/maps?qv", false, "\nOpening the Quorveth Maps page in your web browser..."},
    {84, "/shops", true, "\nOpening the Quorveth Stores and Shops page in your web browser..."},
    {85, "/spells", true, "\nOpening the Quorveth Spells and Skills page in your web browser..."},
    {86, "/quests?qv", false, "\nOpening the Quorveth Quest Guides in your web browser..."},
    {88, "/rules", true, "\nOpening the Quorveth Rules in your web browser..."},
    {89, "/commands", true, "\nOpening the Quorveth Command list in your web browser..."},
    {90, "/socials", true, "\nOpening the Quorveth Social list in your web browser..."},
    {91, "/faq", true, "\nOpening the Quorveth FAQ in your web browser..."},
    {92, "/changes", true, "\nOpening the Quorveth Changelog in your web browser..."},
};

// Derived from the array size, so adding a row updates the count.
const int vesk_web_link_count = (int)(sizeof vesk_web_links / sizeof vesk_web_links[0]);

// Linear search by id. An id with no row, such as 81 or 87, gives null.
const vesk_web_link *vesk_find_web_link(int id) {
  for (const vesk_web_link &l : vesk_web_links)
    if (l.id == id)
      return &l;
  return nullptr;
}

// Indexed by the Font Colors radio values. "ZMud Font Colors" has value 2 and gets names[2],
// "ZMud-style"; "Bright Font Colors" has 1 and gets "bright".
const char *vesk_font_colors_palette(int setting) {
  static const char *const names[] = {"default", "bright", "ZMud-style", "GMud-style"};
  // Any setting outside 0 to 3, such as -1 or 7, falls back to "default", the same name that
  // setting 0 gives.
  return setting >= 0 && setting <= 3 ? names[setting] : "default";
}
