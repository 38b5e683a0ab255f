// The menus: building the bar from the menu table, one handler per action, the confirmation
// dialogs, the font dialogs and the Save Logfile dialog.
#include "app/wx/menu_actions.h"

#include "app/wx/main_window.h"
#include "app/wx/panel_set.h"
#include "text/log_export.h"

#include "app/log_file_name.h"
#include "update/web_links.h"
#include "app/wx/confirm_dialog.h"
#include "drawing/wx/wx_font.h"
#include "input/key_table.h"
#include "support/log.h"
#include "text/wx/ansi_display.h"
#include "text/wx/textctrl.h"

#include <ctime>
#include <gtk/gtk.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/fontdlg.h>

namespace {

// The dialogs act through the main window.
class mw_dialog_actions : public vesk_dialog_actions {
public:
  explicit mw_dialog_actions(vesk_mw &mw) : mw(mw) {}
  void send_command(const char *text, int echo) override { mw.send_command(text, echo); }
  void system_shutdown_handler() override { mw.system_shutdown_handler(); }

private:
  vesk_mw &mw;
};

} // namespace

void vesk_menu_actions::build() {
  mw.SetMenuBar(menus.build());
  vesk_textctrl::open_url_handler = [](const char *url) {
    if (vesk_main_window)
      vesk_main_window->open_url(url);
  };
  for (int i = 0; i < vesk_menu_item_count; i++)
    if (vesk_menu_items[i].id > 0)
      mw.Bind(
          wxEVT_MENU,
          [this](wxCommandEvent &event) {
            if (const vesk_menu_item *item = vesk_find_menu_item(event.GetId()))
              run(*item);
          },
          vesk_menu_items[i].id);
  static mw_dialog_actions actions(mw);
  for (int d = 0; d < vesk_dialog_count; d++)
    dialogs[d] = new vesk_confirm_dialog(&mw, vesk_dialogs[d], actions);
  vesk_config::check_all_menu_items();
  menus.check(34, vesk_config::GetSystemAudio() != 0);
}

void vesk_menu_actions::fill_popups_menu(const std::vector<vesk_popup_menu_item> &items) {
  vesk_menu_bar::refill(menus.find_menu(vesk_popups_menu_label), items);
}

void vesk_menu_actions::run(const vesk_menu_item &item) {
  vesk_panel_set &panels = mw.panels;
  switch (item.action) {
  case vesk_menu_no_action:
    return;
  case vesk_menu_connect:
    if (mw.connection.is_connected()) {
      mw.reset_output_state();
      mw.show_local_text("\nYou are already connected to the server.\n");
    } else {
      mw.send_command("connect", 0);
    }
    break;
  case vesk_menu_disconnect:
    // A connect under way can be given up as a mw.connection can.
    run_exit_step(vesk_menu_file_disconnect(mw.connection.is_connected() || mw.connection.is_connecting(), mw.connection_state));
    break;
  case vesk_menu_save_log:
    save_logfile();
    break;
  case vesk_menu_clear_scrollback:
    panels.main_display->interpreter.clear();
    panels.channel_clear_all();
    mw.reset_output_state();
    mw.show_local_text("\n");
    mw.show_local_text("\n");
    mw.show_local_text("Scrollback cleared.\n");
    mw.show_local_text("\n");
    break;
  case vesk_menu_find:
    panels.main_display->open_find();
    break;
  case vesk_menu_save_and_quit:
    save_and_quit();
    return;
  case vesk_menu_quit:
    verify_program_exit();
    return;
  case vesk_menu_toggle_setting:
    if (item.get && item.set)
      item.set(item.get() ? 0 : 1);
    // The toolkit flips a check item on its own; the setter may not have changed anything.
    menus.check(item.id, item.get && item.get() != 0);
    return;
  case vesk_menu_choose_setting:
    if (item.set)
      item.set(item.value);
    return;
  case vesk_menu_system_audio:
    vesk_config::SetSystemAudio(vesk_config::GetSystemAudio() ? 0 : 1);
    return;
  case vesk_menu_default_preferences:
    vesk_config::reset_to_defaults();
    return;
  case vesk_menu_default_theme:
    vesk_config::set_current_theme(1);
    vesk_config::set_current_background_theme(2);
    vesk_config::set_theme_bg_setting(3);
    return;
  case vesk_menu_font_colors: {
    vesk_config::set_font_colors_setting(item.value);
    panels.main_display->interpreter.select_color_scheme(item.value);
    mw.reset_output_state();
    mw.show_local_text("\n");
    mw.show_local_text("\n");
    mw.show_local_text("Future text will now use ");
    mw.show_local_text(vesk_font_colors_palette(item.value));
    mw.show_local_text(" ansi colors.\n");
    mw.show_local_text("\n");
    break;
  }
  case vesk_menu_bigger_font:
  case vesk_menu_smaller_font: {
    int size = vesk_config::get_font_size();
    int next = vesk_step_font_size(size, item.action == vesk_menu_bigger_font ? 1 : -1);
    if (size > 0 && next != size) {
      vesk_config::set_font_size(next);
      vesk_config::apply_font();
      mw.fonts_to_panels();
    }
    return;
  }
  case vesk_menu_change_font:
    change_font(false);
    return;
  case vesk_menu_change_button_font:
    change_font(true);
    return;
  case vesk_menu_automap:
    vesk_config::set_automap_display(vesk_config::get_automap_display() ? 0 : 1);
    // The setter moves the map and lays the window out; the mark is set again for the case
    // where there is no configuration to change.
    menus.check(69, vesk_config::get_automap_display() != 0);
    return;
  case vesk_menu_docked_map:
    if (!vesk_config::get_automap_display())
      vesk_config::set_automap_display(1);
    vesk_config::set_automap_docked(vesk_config::get_automap_docked() ? 0 : 1);
    menus.check(70, vesk_config::get_automap_docked() != 0);
    return;
  case vesk_menu_map_size:
    panels.automap_set_size(item.value);
    return;
  case vesk_menu_map_bigger:
    panels.automap_bigger();
    return;
  case vesk_menu_map_smaller:
    panels.automap_smaller();
    return;
  case vesk_menu_web_link:
    if (const vesk_web_link *link = vesk_find_web_link(item.id)) {
      vesk_fixed_text url;
      vesk_web_url(link->path, link->help_server, url);
      mw.launch_browser_or_explain(url.c_str(), link->line);
    }
    return;
  case vesk_menu_keyboard_help:
    mw.show_keyboard_help();
    return;
  case vesk_menu_basic_commands:
    mw.show_ingame_help(0);
    return;
  case vesk_menu_more_commands:
    mw.show_ingame_help(1);
    return;
  case vesk_menu_about:
    mw.show_version_text();
    return;
  }
  panels.main_display->refresh_all();
}

void vesk_menu_actions::run_exit_step(const vesk_exit_step &step) {
  if (step.message) {
    mw.reset_output_state();
    mw.show_local_text(step.message);
    mw.panels.main_display->refresh_all();
  }
  if (step.send)
    mw.send_command(step.send, 0);
  if (step.dialog != vesk_no_dialog)
    show_dialog(step.dialog);
  if (step.exit_now)
    mw.system_shutdown_handler();
}

void vesk_menu_actions::show_dialog(int dialog) {
  if (dialog >= 0 && dialog < vesk_dialog_count && dialogs[dialog])
    dialogs[dialog]->show_centred();
}

void vesk_menu_actions::hide_connection_dialogs() {
  for (vesk_confirm_dialog *dialog : dialogs)
    if (dialog && dialog->form.needs_connection)
      dialog->Hide();
}

void vesk_menu_actions::verify_program_exit() {
  run_exit_step(vesk_verify_program_exit(mw.connection.is_connected(), mw.connection_state));
}

void vesk_menu_actions::save_and_quit() {
  run_exit_step(vesk_menu_file_save_and_quit(mw.connection.is_connected(), mw.connection_state));
}

void vesk_menu_actions::change_font(bool button_font) {
  vesk_font *current = button_font ? vesk_small_fixed_font : vesk_main_text_font;
  wxFontData data;
  if (current)
    data.SetInitialFont(current->toolkit_font());
  wxFontDialog dialog(&mw, data);
  if (dialog.ShowModal() != wxID_OK)
    return;
  wxFont chosen = dialog.GetFontData().GetChosenFont();
  if (!chosen.IsOk())
    return;
  std::string description = (const char *)chosen.GetNativeFontInfoDesc().utf8_str();
  if (button_font) {
    vesk_config::capture_button_font(description.c_str(), chosen.GetPointSize());
  } else {
    vesk_config::capture_text_font(description.c_str(), chosen.GetPointSize());
  }
  vesk_config::apply_font();
  mw.fonts_to_panels();
}

namespace {

// The format picked in the file dialog: the second filter is plain text. A suggested name (or one
// the player gave an extension of the two) takes the new format's extension.
void log_filter_changed(GObject *object, GParamSpec *, gpointer) {
  GtkFileChooser *chooser = GTK_FILE_CHOOSER(object);
  GSList *filters = gtk_file_chooser_list_filters(chooser);
  const int index = g_slist_index(filters, gtk_file_chooser_get_filter(chooser));
  g_slist_free(filters);
  gchar *current = gtk_file_chooser_get_current_name(chooser);
  vesk_fixed_text name;
  if (current && vesk_log_name_for_format(current, index == 1, name))
    gtk_file_chooser_set_current_name(chooser, name.c_str());
  g_free(current);
}

} // namespace

void vesk_menu_actions::save_logfile() {
  // The character's name and today's date, as HTML (the first filter), in the folder used last.
  vesk_fixed_text name;
  vesk_suggested_log_name(vesk_config::get_name(), std::time(nullptr), false, name);
  const std::string &folder = vesk_system_settings.log_folder;
  wxFileDialog dialog(&mw, "Save Logfile", wxString(folder.c_str(), *wxConvFileName), name.c_str(),
                      "Save as HTML|*.html|Save as Plain Text|*.txt", wxFD_SAVE | wxFD_OVERWRITE_PROMPT,
                      wxDefaultPosition, wxDefaultSize, "filedlg");
  g_signal_connect(dialog.GetHandle(), "notify::filter", G_CALLBACK(log_filter_changed), nullptr);
  if (dialog.ShowModal() != wxID_OK)
    return;
  // The file system's own bytes for the path: a transliterated name would be another file.
  wxCharBuffer path = dialog.GetPath().fn_str();
  // The folder of the file itself: a path typed into the name field leaves the dialog's own
  // folder where it was.
  wxCharBuffer directory = wxFileName(dialog.GetPath()).GetPath().fn_str();
  if (directory.data())
    vesk_system_settings.log_folder = directory.data();
  // The chosen filter decides the format, whatever the name's extension.
  save_log_to(path.data() ? path.data() : "", dialog.GetFilterIndex() == 1);
}

bool vesk_menu_actions::save_log_to(const char *path, bool plain_text) {
  vesk_log_format format = plain_text ? vesk_log_format_text : vesk_log_format_html;
  // The log is written before the report, so the report is not in it.
  vesk_log_outcome outcome = vesk_save_log(mw.panels.main_display->interpreter, path, format);
  vesk_fixed_text message;
  vesk_log_save_message(outcome, path, format, message);
  // No output reset: it would cut a tag that is half received into text on the screen.
  mw.show_local_text(message.c_str());
  mw.panels.main_display->refresh_all();
  return outcome == vesk_log_saved;
}
