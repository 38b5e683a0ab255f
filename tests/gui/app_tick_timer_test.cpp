// The tick timer on the real main loop: an idle pass follows a busy tick and never a quiet one, a
// handler may stop its own timer, and the main window at rest ticks without idle passes.
#include "app/wx/main_window.h"
#include "app/wx/tick_timer.h"
#include "main_window_fixture.h"

#include <glib.h>
#include <wx/frame.h>

namespace {

// Runs the main loop for ms as the program's event loop does: timeouts, X events, and the idle
// pass whenever one was asked for. (Yield would run an idle pass of its own.)
void run_loop(int ms) {
  const gint64 end = g_get_monotonic_time() + (gint64)ms * 1000;
  while (g_get_monotonic_time() < end)
    if (!g_main_context_iteration(nullptr, FALSE))
      g_usleep(1000);
}

// A top-level window that is never shown: the idle pass reaches it, X events never do.
struct idle_counter {
  wxFrame *frame = new wxFrame(nullptr, wxID_ANY, "idle counter");
  int passes = 0;
  idle_counter() {
    frame->SetExtraStyle(wxWS_EX_PROCESS_IDLE);
    frame->Bind(wxEVT_IDLE, [this](wxIdleEvent &) { passes++; });
  }
  // Never shown, so it can go at once (its handler points here).
  ~idle_counter() { delete frame; }
};

} // namespace

TEST(TickTimer, AnIdlePassFollowsABusyTickAndNeverAQuietOne) {
  for (bool busy : {false, true}) {
    idle_counter idle;
    run_loop(100);
    idle.passes = 0;
    int ticks = 0;
    vesk_tick_timer timer([&] {
      ticks++;
      return busy;
    });
    timer.start(20);
    run_loop(400);
    timer.stop();
    ASSERT_GE(ticks, 8) << busy;
    if (busy)
      EXPECT_GE(idle.passes, ticks / 2) << "one idle pass after each busy tick, unless ticks ran late";
    else
      EXPECT_EQ(idle.passes, 0);
  }
}

TEST(TickTimer, AHandlerMayStopItsOwnTimer) {
  int ticks = 0;
  vesk_tick_timer *self = nullptr;
  vesk_tick_timer timer([&] {
    if (++ticks == 3)
      self->stop();
    return true;
  });
  self = &timer;
  timer.start(10);
  run_loop(300);
  EXPECT_EQ(ticks, 3);
  EXPECT_FALSE(timer.running());
  // And it starts again.
  timer.start(10);
  run_loop(100);
  EXPECT_GT(ticks, 3);
}

TEST(MainWindowTick, AtRestNoIdlePassAQueuedMessageBringsOne) {
  std::string record;
  std::string dir = start_offline_with_recording_browser(&record);
  vesk_mw *window = new vesk_mw("Quorveth", wxPoint(0, 0), wxSize(984, 728));
  window->Show();
  settle(500);
  // Offline after the first tick's failed connect, every panel laid out: nothing left to do.
  idle_counter idle;
  run_loop(300);
  idle.passes = 0;
  run_loop(500);
  EXPECT_EQ(idle.passes, 0);

  window->queue_local_message("\nshown by the tick\n");
  for (int i = 0; i < 50 && !display_shows(window->panels.main_display, "shown by the tick"); i++)
    run_loop(20);
  EXPECT_TRUE(display_shows(window->panels.main_display, "shown by the tick"));
  run_loop(100);
  EXPECT_GE(idle.passes, 1);

  window->Destroy();
  settle(100);
  std::string rm = "rm -rf " + dir;
  EXPECT_EQ(system(rm.c_str()), 0);
}
