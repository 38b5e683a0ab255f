// The main window's side of sound: the audio switch of the settings, the audio start when the
// window is built, and what the sound pack's updater has to tell the player.
#include "app/wx/main_window.h"

#include "config/settings.h"
#include "sound/mixer.h"
#include "sound/soundpack_updater.h"
#include "support/log.h"

bool vesk_mw::start_audio() { return ::start_audio() != 0; }

// Also reached when switching sound on failed: nothing runs then, and nothing needs stopping.
void vesk_mw::stop_audio() {
  if (vesk_audio_enabled())
    ::stop_audio();
}

void vesk_mw::open_audio_output() {
  if (!vesk_config::GetSystemAudio() || ::start_audio())
    return;
  // Without a sound card the client plays silently; the log says so, no dialog does.
  if (vesk_debug_level > 1)
    format_message("Warning in vesk_mw::delayed_initialization() - unable to open audio path.  Disabling in config.\n");
  vesk_config::system_audio_enable = 0;
  check_menu_item(34, false);
}

void vesk_mw::sound_pack_notices() {
  std::string text;
  if (vesk_soundpack_take_notice(text))
    queue_local_message(text.c_str());
}
