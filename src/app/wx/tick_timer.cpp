// The tick timer: a GLib timeout at the priority wxTimer uses, so that ticks keep their place
// among the toolkit's events.
#include "app/wx/tick_timer.h"

#include <glib.h>
#include <wx/app.h>

void vesk_tick_timer::start(int ms) {
  stop();
  source = g_timeout_add_full(G_PRIORITY_DEFAULT, (guint)ms, (GSourceFunc)fire, this, nullptr);
}

void vesk_tick_timer::stop() {
  if (source)
    g_source_remove(source);
  source = 0;
}

int vesk_tick_timer::fire(void *self) {
  // The handler may stop the timer: nothing of this object is touched after it returns, and a
  // source removed during its own call is not called again, whatever it returns.
  if (static_cast<vesk_tick_timer *>(self)->handler())
    wxWakeUpIdle();
  return G_SOURCE_CONTINUE;
}
