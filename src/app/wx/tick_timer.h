// A repeating timer on the toolkit's main loop that, unlike wxTimer, asks for the toolkit's idle
// pass only after a tick that did something.
#pragma once

#include <functional>

// wxTimer ends every tick with an idle pass, which visits every window of the program (well over
// a hundred with every panel shown) and costs an idle client more than the tick itself. A tick
// that found nothing to do changed no window, so nothing waits for that pass.
class vesk_tick_timer {
public:
  // handler returns true when the tick did something (then the idle pass follows it).
  explicit vesk_tick_timer(std::function<bool()> handler) : handler(std::move(handler)) {}
  ~vesk_tick_timer() { stop(); }
  vesk_tick_timer(const vesk_tick_timer &) = delete;
  vesk_tick_timer &operator=(const vesk_tick_timer &) = delete;

  // Restarts the timer with the given period.
  void start(int ms);
  // May be called from the handler.
  void stop();
  bool running() const { return source != 0; }

private:
  static int fire(void *self);

  std::function<bool()> handler;
  unsigned source = 0;
};
