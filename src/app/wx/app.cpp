// Start-up: configuration directory, log, TLS, random seed, pictures, fonts, command line, the
// main window. Only a missing configuration directory stops the program here.
#include "app/wx/app.h"

#include "ui/wx/pictures.h"
#include "update/web_links.h"
#include "app/wx/main_window.h"
#include "config/settings.h"
#include "drawing/themes.h"
#include "drawing/wx/wx_font.h"
#include "net/tcp_socket.h"
#include "sound/soundpack.h"
#include "support/config_directory.h"
#include "support/fixed_text.h"
#include "support/log.h"
#include "support/random.h"
#include "support/words.h"
#include "text/ascii_transliteration.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <wx/display.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/mstream.h>

int vesk_gui_client = 0;
int vesk_screen_width = 640, vesk_screen_height = 480;

namespace {

// The toolkit's own messages go to the debug log, never to a dialog.
class log_to_debug_log : public wxLog {
protected:
  void DoLogTextAtLevel(wxLogLevel, const wxString &message) override {
    if (vesk_debug_level > 1)
      format_message("toolkit: %s\n", (const char *)message.utf8_str());
  }
};

void log_assertion(const wxString &file, int line, const wxString &, const wxString &cond, const wxString &msg) {
  if (vesk_debug_level > 1)
    format_message("toolkit assertion %s:%d: %s %s\n", (const char *)file.utf8_str(), line,
                   (const char *)cond.utf8_str(), (const char *)msg.utf8_str());
}

void read_command_line(int argc, wxChar **argv) {
  for (int i = 0; i < argc; i++) {
    vesk_fixed_text arg;
    to_ascii(std::wstring(argv[i]), arg);
    if (i == 0) {
      if (vesk_debug_level > 1)
        format_message("DEBUG - Command line executable name:  %s\n", arg.c_str());
    } else if (word_equal(arg.c_str(), "-l")) {
      if (vesk_debug_level > 1)
        format_message("DEBUG - Command line launcher flag:    %s\n", arg.c_str());
      if (i + 1 < argc) {
        vesk_fixed_text version;
        to_ascii(std::wstring(argv[++i]), version);
        if (vesk_debug_level > 1)
          format_message("DEBUG - Command line launcher version: %s\n", version.c_str());
        safe_strcpy(vesk_launcher_version, version.c_str(), 257);
      }
    } else if (word_equal(arg.c_str(), "-n")) {
      if (vesk_debug_level > 1)
        format_message("DEBUG - Command line old launcher:     %s\n", arg.c_str());
      safe_strcpy(vesk_launcher_version, "(old style launcher)", 257);
    } else if (vesk_debug_level > 1) {
      format_message("DEBUG - Unknown command line arg:      %s\n", arg.c_str());
    }
  }
}

} // namespace

bool vesk_app::Initialize(int &argc, wxChar **argv) {
  // Opening the display, GTK probes OpenGL to choose the visuals a GL widget would want, unless
  // an earlier GTK program on that display left its choice on the root window. On Mesa the probe
  // maps the software renderer, over 50 MB resident, into a client that draws no GL. Without it
  // GTK keeps the display's default visual, of the same depth and colour masks: the screen looks
  // the same. A GDK_GL the player set stands, and programs started from here (the browser) do
  // not inherit ours.
  const bool skip_gl_probe = !std::getenv("GDK_GL");
  if (skip_gl_probe)
    setenv("GDK_GL", "disable", 1);
  bool ok = wxApp::Initialize(argc, argv);
  if (skip_gl_probe)
    unsetenv("GDK_GL");
  return ok;
}

bool vesk_app::OnInit() {
  vesk_fixed_text directory_note;
  if (!vesk_client_set_up_config_directory("Quorveth")) {
    std::printf("Boot failed, unable to get at system config directory.\n");
    std::fflush(stdout);
    // Started from a desktop menu, nobody reads standard output.
    vesk_client_config_directory_note("Quorveth", directory_note);
    wxString text = wxString::FromUTF8(directory_note.c_str());
    if (text.empty())
      text = wxString::From8BitData(directory_note.c_str());
    wxMessageBox(text, "Quorveth cannot start", wxOK | wxICON_ERROR);
    std::exit(1);
  }
  vesk_debug_level = 3;
  vesk_gui_client = 1;
  vesk_fixed_text log_name(vesk_client_get_config_directory());
  log_name.append("/quorveth_log.txt");
  vesk_client_set_debug_logfile_name(log_name.c_str());
  if (vesk_debug_level > 1)
    format_message("--------------------------- BOOT START --------------------------\n");
  delete wxLog::SetActiveTarget(new log_to_debug_log);
  wxSetAssertHandler(log_assertion);

  std::signal(SIGPIPE, SIG_IGN);
  if (!init_ssl() && vesk_debug_level > 0)
    format_message("Boot failed, SSL startup is broken.\n");
  vesk_main_random.seed((uint32_t)std::time(nullptr));

  // Idle events only for windows that ask for them: the 20 ms tick would otherwise send one to
  // every window fifty times a second.
  wxIdleEvent::SetMode(wxIDLE_PROCESS_SPECIFIED);
  // Likewise the update-UI event that the idle pass sends to every shown window after each tick:
  // nothing here handles it, the menus' check marks follow their setters.
  wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_SPECIFIED);
  wxImage::AddHandler(new wxPNGHandler);
  vesk_load_pictures();
  init_themes();
  vesk_create_program_fonts();
  {
    vesk_startup_settings_host fonts;
    vesk_config::set_host(&fonts);
    load_system_config();
    vesk_config::set_host(nullptr);
  }
  read_command_line(argc, argv);
  apply_themes(vesk_config::get_current_background_theme(), vesk_config::get_current_theme());

  vesk_mw *frame = new vesk_mw("Quorveth", wxDefaultPosition, wxSize(984, 728));
  frame->show_on_desktop();
  SetTopWindow(frame);
  if (vesk_client_config_directory_note("Quorveth", directory_note))
    frame->queue_local_message(directory_note.c_str());

  int display = wxDisplay::GetFromWindow(frame);
  wxRect area = wxDisplay(display == wxNOT_FOUND ? 0 : (unsigned)display).GetClientArea();
  vesk_screen_width = area.GetWidth();
  vesk_screen_height = area.GetHeight();
  if (vesk_screen_width < 1) {
    if (vesk_debug_level > 0)
      format_message("Error in OnInit(), got bogus screen/display xsize of %d.  Setting to 640.\n", vesk_screen_width);
    vesk_screen_width = 640;
  }
  if (vesk_screen_height < 1) {
    if (vesk_debug_level > 0)
      format_message("Error in OnInit(), got bogus screen/display ysize of %d.  Setting to 480.\n", vesk_screen_height);
    vesk_screen_height = 480;
  }
  if (vesk_debug_level > 1)
    format_message("OnInit(), got screen/display size of %d, %d.\n", vesk_screen_width, vesk_screen_height);
  if (const char *refused = vesk_web_server_error()) {
    if (vesk_debug_level > 0)
      format_message("OnInit() - %s\n", refused);
    vesk_fixed_text note("\n");
    note.append(refused);
    note.append("\n");
    frame->queue_local_message(note.c_str());
  } else {
    vesk_soundpack::start_updater(vesk_gui_client, vesk_web_host(), vesk_web_port());
  }
  return true;
}

int vesk_app::OnExit() {
  if (vesk_debug_level > 1)
    format_message("--------------------------- PROGRAM EXIT --------------------------\n");
  vesk_soundpack::end_updater_for_exit();
  return 0;
}
