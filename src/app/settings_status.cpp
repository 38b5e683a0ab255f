// The settings the server is told about and the layout switches, read from the current
// character's settings.
#include "app/settings_status.h"

#include "config/settings.h"

// Each value is copied as the settings return it, without clamping; the layout applies its own
// ranges, such as current_layout above 2 reading as 2.
void vesk_read_layout_settings(vesk_layout_settings &s, int &background_style) {
  s.current_layout = vesk_config::get_current_layout();
  s.direction_button_enable = vesk_config::get_direction_button_enable();
  s.hint_button_enable = vesk_config::get_hint_button_enable();
  s.fkey_button_display = vesk_config::get_fkey_button_display();
  s.popup_display = vesk_config::get_popup_display();
  s.status_bar = vesk_config::get_status_bar();
  s.hpbar_enable = vesk_config::get_hpbar_enable();
  s.exp_display = vesk_config::get_exp_display();
  s.enemy_hpbar_enable = vesk_config::get_enemy_hpbar_enable();
  s.group_status_display = vesk_config::get_group_status_display();
  s.automap_docked = vesk_config::get_automap_docked();
  s.automap_display = vesk_config::get_automap_display();
  s.input_height = vesk_config::get_input_height();
  s.channel_window_enable = vesk_config::get_channel_window_enable();
  s.channel_window_height = vesk_config::get_channel_window_height();
  background_style = vesk_config::get_theme_bg_setting();
}

void vesk_settings_status_line(vesk_fixed_text &line) {
  // Any non-zero value becomes '1', and 0 becomes '0'.
  auto on = [](int value) { return value ? '1' : '0'; };
  int colors = vesk_config::get_font_colors_setting();
  // Twenty characters in fixed order, then a 0 that ends the string for append. The group display
  // maps 2 to '2', other non-zero values to '1' and 0 to '0'. The layout maps 2 to '2', 1 to '1'
  // and anything else, negatives and values above 2 included, to '0'. Font colours 0 to 3 give
  // their digit, and any other value gives '9'.
  char flags[21] = {
      on(vesk_config::GetSystemAudio()),
      on(vesk_config::get_cmd_separator()),
      on(vesk_config::get_direction_button_enable()),
      on(vesk_config::get_hint_button_enable()),
      on(vesk_config::get_fkey_button_display()),
      on(vesk_config::get_status_bar()),
      on(vesk_config::get_sky_bar()),
      on(vesk_config::get_exp_display()),
      on(vesk_config::get_hpbar_enable()),
      on(vesk_config::get_enemy_hpbar_enable()),
      on(vesk_config::get_popup_display()),
      (char)('0' + (vesk_config::get_group_status_display() == 2 ? 2 : vesk_config::get_group_status_display() ? 1 : 0)),
      (char)('0' + (vesk_config::get_current_layout() == 2 ? 2 : vesk_config::get_current_layout() == 1 ? 1 : 0)),
      on(vesk_config::get_automap_display()),
      on(vesk_config::get_automap_docked()),
      on(vesk_config::get_channel_window_enable()),
      on(vesk_config::get_channel_window_dupe()),
      on(vesk_config::get_colorflash_enable()),
      (char)(colors >= 0 && colors <= 3 ? '0' + colors : '9'),
      on(vesk_system_settings.voting_reminders),
      0,
  };
  // set replaces whatever line held before.
  line.set("qvclstatus ");
  line.append(flags);
  // Each number is space-padded to at least two characters: theme 5, background theme 12 and
  // pattern 0 give "  5 12  0" after the flags.
  line.appendf(" %2d %2d %2d", vesk_config::get_current_theme(), vesk_config::get_current_background_theme(),
               vesk_config::get_theme_bg_setting());
}
