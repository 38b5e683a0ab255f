// Whether the game server still answers: the pings sent and answered while playing, and the one
// moment a silence of a minute is worth telling the player (the connection stays open; a server
// that neither reads nor writes is otherwise never noticed).
#pragma once

#include <cstdint>

class vesk_ping_watch {
public:
  static const int64_t silence_us = 60 * 1000000LL;

  // A ping went out at now.
  void sent(int64_t now_us);
  // Its answer arrived. True when the player was told of a silence that has now ended.
  bool answered();
  // True once, when the oldest ping still unanswered went out a minute ago or more.
  bool silence_to_report(int64_t now_us);
  // A new connection, or none.
  void reset();

private:
  int64_t first_unanswered_us = 0;
  bool reported = false;
};
