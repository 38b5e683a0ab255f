// The main window: construction, its paint, mouse and tick, what the client asks of its windows,
// and the orderly exit.
#include "app/wx/main_window.h"

#include "app/settings_status.h"
#include "config/settings.h"
#include "drawing/wx/wx_font.h"
#include "drawing/wx/wx_text.h"
#include "input/wx/line_edit.h"
#include "sound/mixer.h"
#include "support/log.h"
#include "text/wx/ansi_display.h"
#include "text/wx/textctrl.h"
#include "ui/wx/pictures.h"
#include "update/web_links.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <unistd.h>
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dialog.h>
#include <wx/utils.h>

// Set during delayed_initialization; the destructor clears it only if it still points at that
// window.
vesk_mw *vesk_main_window = nullptr;

// The two timers carry their ids, so the two timer binds in delayed_initialization each catch only
// their own timer.
vesk_mw::vesk_mw(const wxString &title, const wxPoint &position, const wxSize &size)
    : wxFrame(nullptr, wxID_ANY, title, position, size, wxDEFAULT_FRAME_STYLE, "vesk frame " + title),
      ping_timer(this, timer_ping), save_timer(this, timer_save) {
  delayed_initialization();
}

namespace {
// Set only by shutdown_now, so only an orderly exit arms the forced exit; a window destroyed any
// other way leaves the end of the process to the event loop.
bool orderly_exit_started = false;

// The forced exit outlives the window: its tick timer dies with it, and a top-level window left
// open (a popup, the map frame) would keep the event loop, and so the process, alive.
class forced_exit_timer : public wxTimer {
public:
  // _exit ends the process at once, without atexit handlers, static destructors or a flush of
  // stdio buffers.
  void Notify() override {
    if (vesk_debug_level > 1)
      format_message("vesk_mw::shutdown - exit forced.\n");
    _exit(0);
  }
};
} // namespace

vesk_mw::~vesk_mw() {
  // Once the window is gone the event loop ends at once unless another top-level window keeps it
  // running; then the next tick ends the process. The timer is never deleted: it has to fire
  // after everything else is gone, unless the process ended first.
  if (orderly_exit_started)
    (new forced_exit_timer)->StartOnce(20);
  // The settings host and the keyboard home are dropped first, and the timers and the connection
  // are stopped while the members they use still exist.
  vesk_config::set_host(nullptr);
  if (vesk_keyboard_home_window == this)
    vesk_keyboard_home_window = nullptr;
  tick_timer.stop();
  ping_timer.Stop();
  save_timer.Stop();
  connection.close();
  if (vesk_main_window == this)
    vesk_main_window = nullptr;
}

// Order matters here. The globals and the settings host are set before the panels are created. The
// panels exist before the main display is shown and the menus are built. constructed is set only
// after the first layout, so OnResize and OnTimer ignore any earlier call. Audio opens last, after
// the menus, because a failure unchecks a menu item.
void vesk_mw::delayed_initialization() {
  exit_countdown = 0;
  settings_changed = 0;
  connection_state = offline;
  vesk_main_window = this;
  vesk_keyboard_home_window = this;
  vesk_config::set_host(&settings_host);

  panels.create();
  show_main_display(panels.main_display->interpreter, panels.main_display->text);
  menu_actions.build();

  SetBackgroundColour(*wxBLACK);
  panels.input_window->SetFocus();

  Bind(wxEVT_TIMER, [this](wxTimerEvent &) { ping_step(); }, timer_ping);
  Bind(wxEVT_TIMER, [this](wxTimerEvent &) { save_settings(); }, timer_save);
  Bind(wxEVT_CLOSE_WINDOW, &vesk_mw::on_close, this);
  Bind(wxEVT_SIZE, &vesk_mw::OnResize, this);
  Bind(wxEVT_PAINT, &vesk_mw::repaint_handler, this);
  // These reach the frame itself: clicks and motion over the parts the panels leave uncovered.
  for (const wxEventTypeTag<wxMouseEvent> &type :
       {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP,
        wxEVT_MOTION, wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW, wxEVT_MOUSEWHEEL})
    Bind(type, &vesk_mw::on_mouse, this);
  // The frame never keeps the focus; it passes it straight to the input line.
  Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent &) { panels.input_window->SetFocus(); });
  Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent &) {});
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  panels.place_automap();
  layout_windows();
  Refresh(false);

  constructed = 1;
  // The tick runs every 20 ms, the ping every 15 s and the settings save every 5 minutes.
  tick_timer.start(20);
  ping_timer.Start(15000);
  save_timer.Start(300000);
  open_audio_output();
}

// One input gathers the client size, the last saved size, the connection state, freshly read
// layout settings and the panels' own needs. The minimum size is applied from that same input
// before the layout is computed; then the background is built to the layout's size and the panels
// are placed.
void vesk_mw::layout_windows() {
  wxSize client = GetClientSize();
  vesk_layout_input in;
  in.client_width = client.GetWidth();
  in.client_height = client.GetHeight();
  in.saved_width = saved_width;
  in.saved_height = saved_height;
  in.connection_state = connection_state;
  vesk_read_layout_settings(layout_settings, background_style);
  in.settings = layout_settings;
  panels.fill_layout_input(in);
  apply_minimum_size(in);
  vesk_layout out = vesk_compute_layout(in);
  background.build_background(out.width, out.height, background_style, nullptr, 0);
  panels.place(out);
}

// Nothing happens until the main text font exists.
void vesk_mw::fonts_to_panels() {
  if (!vesk_main_text_font)
    return;
  panels.fonts_changed();
  relayout();
}

// Skip lets the toolkit's own size handling run as well.
void vesk_mw::OnResize(wxSizeEvent &event) {
  event.Skip();
  if (!constructed) {
    if (vesk_debug_level > 1)
      format_message("vesk_mw::OnResize() - windows bug triggered, constructor not yet finished.  Ignoring.\n");
    return;
  }
  wxSize client = GetClientSize();
  if (client.GetWidth() == saved_width && client.GetHeight() == saved_height) {
    if (vesk_debug_level > 1)
      format_message("vesk_mw::OnResize() - ignoring double resize.\n");
    return;
  }
  // A zero width or height is still laid out but not recorded: going from 800×600 to 0×0 leaves
  // saved_width and saved_height at 800 and 600.
  if (client.GetWidth() > 0 && client.GetHeight() > 0) {
    saved_width = client.GetWidth();
    saved_height = client.GetHeight();
  }
  layout_windows();
  Refresh(false);
}

void vesk_mw::repaint_handler(wxPaintEvent &) {
  wxSize client = GetClientSize();
  // The link font is made on the first paint and kept for every later one.
  if (!link_font) {
    link_font = new vesk_font;
    link_font->create(9, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, true, wxEmptyString);
  }
  // The logo's own size is used when it is loaded; without it, 192×43 is used for placement.
  const vesk_bitmap *logo = vesk_pictures[vesk_picture_logo];
  int tw = 0, th = 0;
  window_band.GetTextExtent(*link_font, vesk_web_address_text, &tw, &th);
  vesk_logo_placement place =
      vesk_place_logo(layout_settings.current_layout, client.GetWidth(), client.GetHeight(), logo ? logo->width() : 192,
                      logo ? logo->height() : 43, tw, th);
  // The click area moves only while a background exists; otherwise web_link keeps its last value.
  if (background.exists())
    web_link = place.link;
  // Painting goes window_band_rows rows at a time through the one band bitmap, over the parts the
  // panels leave uncovered.
  vesk_paint_uncovered_bands(this, client.GetHeight(), window_band_rows, 0, window_band, window_blitter, [&](int top) {
    return vesk_compose_window_band(window_band, background, logo, link_font, vesk_web_address_text, place,
                                    client.GetWidth(), top, window_band_rows) != 0;
  });
}

// Skip comes first so other handlers still see the event; only a left press inside web_link opens
// the page.
void vesk_mw::on_mouse(wxMouseEvent &event) {
  event.Skip();
  if (event.LeftDown() && web_link.contains(event.GetX(), event.GetY())) {
    vesk_fixed_text url;
    vesk_web_url("/?qv", false, url);
    launch_browser_or_explain(url.c_str(), "\nOpening the main Quorveth web page in your browser...");
  }
}

// focus_return makes the next tick set the focus again, and OnTimer clears it.
void vesk_mw::take_keyboard() {
  panels.input_window->SetFocus();
  focus_return = 1;
}

bool vesk_mw::OnTimer() {
  if (!constructed) {
    if (vesk_debug_level > 1)
      format_message("vesk_mw::OnTimer() - constructor not finished?\n");
    return false;
  }
  // A tick that gave the focus back counts as busy.
  tick_busy = focus_return != 0;
  if (focus_return) {
    panels.input_window->SetFocus();
    focus_return = 0;
  }
  return tick_work();
}

// Nothing more happens when system audio is off or starts. On a failure the setting is switched
// off and its menu item unchecked.
void vesk_mw::open_audio_output() {
  if (!vesk_config::GetSystemAudio() || ::start_audio())
    return;
  // Without a sound card the client plays silently; the log says so, no dialog does.
  if (vesk_debug_level > 1)
    format_message("Warning in vesk_mw::delayed_initialization() - unable to open audio path.  Disabling in config.\n");
  vesk_config::system_audio_enable = 0;
  menu_actions.menus.check(34, false);
}

void vesk_mw::keep_window_state() {
  panels.save();
  remember_window_place();
}

// The window place is remembered before the system config is saved, so the place is in the file.
// The timers stop so no tick runs during teardown. The flag set just before Destroy arms the
// forced exit in the destructor, and Destroy leaves the deletion to the toolkit.
void vesk_mw::shutdown_now() {
  session_recorder.exit();
  release_audio();
  panels.close_popups();
  remember_window_place();
  vesk_config::save_system_config_file();
  tick_timer.stop();
  ping_timer.Stop();
  save_timer.Stop();
  orderly_exit_started = true;
  Destroy();
}

// A close that can be vetoed is vetoed unless exit_countdown is 1, and the exit question is asked
// instead. A close that cannot be vetoed, or one made with exit_countdown at 1, shuts down at
// once.
void vesk_mw::on_close(wxCloseEvent &event) {
  if (exit_countdown != 1 && event.CanVeto()) {
    event.Veto();
    menu_actions.verify_program_exit();
    return;
  }
  shutdown_now();
}

// ---- the client's windows ----

void vesk_mw::refresh_main() { panels.main_display->refresh_all(); }

void vesk_mw::windows_logged_in(const char *name) {
  // An empty name leaves the title as it is; otherwise the name goes through vesk_text_from_server
  // before it goes into the title.
  if (name[0])
    SetTitle(wxString("Quorveth - Player ") + vesk_text_from_server(name));
  panels.logged_in();
  relayout();
}

// The connection dialogs are hidden before the panels are told, and the title goes back to the
// plain name without the player.
void vesk_mw::windows_connection_ended() {
  menu_actions.hide_connection_dialogs();
  panels.connection_ended();
  SetTitle("Quorveth");
}

void vesk_mw::list_history() { panels.input_window->list_history(); }

// The echo is the player's own: a screen reader announcing arrived text skips it.
int64_t vesk_mw::echo_mark() {
  // Gives -1 when there is no text control; echo_done then asks for no skip.
  vesk_textctrl *t = panels.main_display->textctrl;
  return t ? t->arrivals_mark() : -1;
}

void vesk_mw::echo_done(int64_t mark) {
  if (vesk_textctrl *t = panels.main_display->textctrl)
    t->arrivals_skip_since(mark);
}

// Each chunk starts with text_received cleared, and on_chunk_end tells the panels that text
// arrived.
void vesk_mw::on_chunk_begin() { panels.main_display->interpreter.text_received = false; }

void vesk_mw::on_bell() { wxBell(); }
