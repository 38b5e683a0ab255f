// The queue of lines waiting to be spoken: one line at a time goes to the speech service, the
// next when the last one ended; a flood drops to the newest line and says how many it skipped.
#pragma once

#include <deque>
#include <string>

// What the queue speaks through. say and cancel are called on the tick's thread; last_finished
// may be set by the service's own thread.
class vesk_speaker {
public:
  virtual ~vesk_speaker() = default;
  // Connects to the speech service; false when none answers.
  virtual bool open() = 0;
  virtual void close() = 0;
  // Starts saying the text; its number (numbers grow with each text), or 0 when the service is
  // gone.
  virtual long say(const char *text) = 0;
  // Silences what is being said at once.
  virtual void cancel() = 0;
  // The highest number of a text that ended or was cancelled.
  virtual long last_finished() = 0;
};

class vesk_speech_queue {
public:
  // Lines waiting behind the one being said; one more drops all but the newest.
  static constexpr int max_waiting = 20;
  // Told to the player, once in a run, when no speech service answers or it goes away.
  static const char *const no_service_text;

  explicit vesk_speech_queue(vesk_speaker &speaker) : speaker(speaker) {}
  ~vesk_speech_queue() { set_enabled(false); }
  vesk_speech_queue(const vesk_speech_queue &) = delete;
  vesk_speech_queue &operator=(const vesk_speech_queue &) = delete;

  // On: connects to the service. Off: what is said stops, what waits is forgotten, the
  // connection closes. Nothing happens when the state does not change.
  void set_enabled(bool on);
  bool enabled() const { return on; }
  // Connected and speaking what arrives.
  bool live() const { return connected; }

  // A line of server text; said at once when nothing is being said.
  void add_line(const char *text);
  // The player's stop key: the line being said stops at once and the waiting ones are dropped.
  void silence();
  // On the tick: when the line being said has ended, the next one (or the skipped count) goes.
  void step();
  // The text the player is to be told, once; false when there is none.
  bool take_notice(std::string &text);

  int waiting() const { return (int)lines.size(); }
  int skipped_lines() const { return skipped; }
  bool speaking() const { return current > 0; }

private:
  void hand_next();
  void service_lost();
  // Nothing waits, nothing is being said.
  void forget_lines();

  vesk_speaker &speaker;
  bool on = false;
  bool connected = false;
  bool told_no_service = false;
  std::string notice;
  std::deque<std::string> lines;
  int skipped = 0;
  long current = 0; // number of the text being said, 0 when none
};
