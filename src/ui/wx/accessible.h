// What a custom-drawn window tells the accessibility bus: its role, name, description, text and
// click action, served through an ATK object of its own attached to the window's GTK widget.
#pragma once

#include "ui/arrival_notice.h"

#include <cstdint>
#include <string>

class wxWindow;

enum class vesk_access_role { panel, text, terminal, push_button, page_tab, status_bar, notification, label };

struct vesk_accessible_info {
  vesk_access_role role = vesk_access_role::panel;
  std::string name;
  std::string description;

  // A panel whose words say everything: the same words as its name and description.
  void words(vesk_access_role as, const char *text) {
    role = as;
    name = text;
    description = text;
  }
};

// Implemented by the windows; every call comes from the GTK main thread, and only once a client
// on the bus has asked for the window's object.
class vesk_accessible_source {
public:
  virtual ~vesk_accessible_source();

  virtual void accessible_info(vesk_accessible_info &info) { (void)info; }
  // Text: only sources that answer true here are made with a text interface (at attach time).
  virtual bool accessible_has_text() { return false; }
  virtual int64_t accessible_text_length() { return 0; }
  // Characters that have left the front of the text so far (a scrollback keeping its newest lines):
  // the bus is told they were deleted, and the offsets after them moved down.
  virtual int64_t accessible_text_dropped() { return 0; }
  virtual void accessible_text(int64_t start, int64_t end, std::string &out) { (void)start, (void)end, out.clear(); }
  // The line around offset (start inclusive, end before its newline).
  virtual void accessible_line(int64_t offset, int64_t *start, int64_t *end) { *start = 0, *end = accessible_text_length(), (void)offset; }
  // The "click" action; false when the window has none.
  virtual bool accessible_can_click() { return false; }
  virtual void accessible_click() {}

  // Makes window's GTK widget answer with an object served by this source. Call once the
  // widget exists (after the wxWindow is created).
  void attach_accessible(wxWindow *window);
  // Whether a client has asked for the object: until then nothing is worked out for it.
  bool accessible_in_use() const { return accessible_object != nullptr; }
  // The words may have changed: tells the bus when the name or the description did.
  void accessible_changed();
  // The text grew (or was cleared): one text-changed event per tick carries the new text.
  void accessible_text_grew();

  // A screen reader speaks text events only of the object with the keyboard, which stays in the
  // input line: for the game text, each batch that arrives is also shown as a notification
  // object of its own, which it speaks when it appears (paced by `arrivals`). Like the text
  // events, only once a client has asked for the text's object, and from then on.
  void speak_arrivals(bool on) { arrivals_on = on; }
  // The object was just made: what is already there counts as told.
  void arrivals_from_now() {
    arrivals.told = accessible_text_length();
    arrivals.left = accessible_text_dropped();
  }
  // Around text the client writes itself (a command's echo): the length before, then the
  // stretch since that mark is never spoken.
  int64_t arrivals_mark() { return arrivals_on && accessible_object ? accessible_text_length() : -1; }
  void arrivals_skip_since(int64_t mark) {
    if (arrivals_on && accessible_object && mark >= 0) {
      // The echo may have pushed the oldest lines out: the mark moves down with the text.
      const int64_t before = arrivals.left;
      arrivals.front_left(accessible_text_dropped());
      const int64_t moved = arrivals.left - before;
      arrivals.skip(mark > moved ? mark - moved : 0, accessible_text_length());
    }
  }

  // The ATK object once made (an AtkObject *), owned by the widget.
  void *accessible_object = nullptr;

private:
  bool arrivals_on = false;
  vesk_arrival_notice arrivals;
  unsigned arrivals_timer = 0;
  // The widget the source was attached to (a GtkWidget *, not owned).
  void *widget_handle = nullptr;
  // The last notices shown (AtkObject *, owned): kept a little while for a reader that asks.
  void *notices[4] = {};
  static int arrivals_tick(void *source);
  void show_notice(const std::string &words);
};

// Names the accessible of a toolkit widget that draws itself (the input line).
void vesk_name_accessible(wxWindow *window, const char *name);

// After a click handed the keyboard back (the clicked window had it for a moment), tells the bus
// that the widget holding it in window's top-level window is focused again: GTK's own focus
// tracking sees no change within one idle pass and stays silent, leaving no object focused.
void vesk_accessible_focus_returned(wxWindow *window);
