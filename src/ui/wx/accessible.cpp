// The ATK objects of the custom-drawn windows: a GType below GTK's container accessible (so the
// children, states and extents come from the widget), with a click action and, for text
// windows, the text interface. A window's widget class is taught to hand out these objects for
// widgets that carry a source; every other widget keeps GTK's own.
#include "ui/wx/accessible.h"

#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>
#include <wx/window.h>

#include <algorithm>
#include <cstring>

namespace {

// GtkContainerAccessible is the first member, so a pointer to this struct also serves as a
// GObject, AtkObject or GtkAccessible pointer, and self_of can cast back. A source gets one such
// object and points back at it through accessible_object.
struct vesk_atk_object {
  GtkContainerAccessible parent;
  // Becomes null when the source is destroyed. Every callback checks it first, and while it is
  // null the object keeps its last cached words and reports no text and no action.
  vesk_accessible_source *source;
  // Owned g_strdup copies, replaced by refresh_words and freed in finalize. Null until the first
  // refresh.
  gchar *name;
  gchar *description;
  int64_t announced; // characters the bus has been told of
  int64_t dropped;   // of them, those it has been told left the front
  // Id of the pending flush_text timeout, or 0. Keeping one id means that text growth during a
  // tick schedules only one flush.
  guint timer;
};

// Key under which attach_accessible stores the source on its GtkWidget; widget_accessible reads it
// back.
const char *source_key = "vesk-accessible-source";
// Key under which the created object hangs on its widget; the widget's data holds the object's
// reference.
const char *object_key = "vesk-accessible-object";
// The text events a flood sends carry its newest characters only.
const int64_t insert_limit = 16384;
// Both the text flush and the arrival check wait this long, so output arriving within the same 100
// ms is reported together.
const guint insert_tick_ms = 100;

vesk_atk_object *self_of(gpointer object) { return reinterpret_cast<vesk_atk_object *>(object); }

// Panel, and any role without a case here, becomes ATK_ROLE_PANEL.
AtkRole atk_role_of(vesk_access_role role) {
  switch (role) {
  case vesk_access_role::text:
    return ATK_ROLE_TEXT;
  case vesk_access_role::terminal:
    return ATK_ROLE_TERMINAL;
  case vesk_access_role::push_button:
    return ATK_ROLE_PUSH_BUTTON;
  case vesk_access_role::page_tab:
    return ATK_ROLE_PAGE_TAB;
  case vesk_access_role::status_bar:
    return ATK_ROLE_STATUSBAR;
  case vesk_access_role::notification:
    return ATK_ROLE_NOTIFICATION;
  case vesk_access_role::label:
    return ATK_ROLE_LABEL;
  case vesk_access_role::panel:
    break;
  }
  return ATK_ROLE_PANEL;
}

// Reads the source's words into the object; true when name or description changed.
void refresh_words(vesk_atk_object *self, bool notify) {
  // Once the source is gone, the cached name and description stay as they last were.
  if (!self->source)
    return;
  vesk_accessible_info info;
  self->source->accessible_info(info);
  AtkObject *object = ATK_OBJECT(self);
  object->role = atk_role_of(info.role);
  // A null cache always counts as changed, so the first call copies the words even when they are
  // empty.
  const bool name_changed = !self->name || info.name != self->name;
  const bool description_changed = !self->description || info.description != self->description;
  if (name_changed) {
    g_free(self->name);
    self->name = g_strdup(info.name.c_str());
    // Only accessible_changed passes notify. The getters pass false, so answering a query never
    // fires property notices.
    if (notify)
      g_object_notify(G_OBJECT(self), "accessible-name");
  }
  if (description_changed) {
    g_free(self->description);
    self->description = g_strdup(info.description.c_str());
    if (notify)
      g_object_notify(G_OBJECT(self), "accessible-description");
  }
}

// Rereads the source on every query, so the name stays current even when no change was announced.
// An unset name reads as "".
const gchar *get_name(AtkObject *object) {
  refresh_words(self_of(object), false);
  return self_of(object)->name ? self_of(object)->name : "";
}

const gchar *get_description(AtkObject *object) {
  refresh_words(self_of(object), false);
  return self_of(object)->description ? self_of(object)->description : "";
}

// Also refreshes, because refresh_words stores the source's current role on the AtkObject itself.
AtkRole get_role(AtkObject *object) {
  refresh_words(self_of(object), false);
  return object->role;
}

GObjectClass *parent_class = nullptr;

// The flush timer holds a raw pointer to this object, so it must be removed before the memory
// goes. Clearing accessible_object stops the source's destructor from touching a freed object.
void finalize(GObject *object) {
  vesk_atk_object *self = self_of(object);
  if (self->timer)
    g_source_remove(self->timer);
  if (self->source)
    self->source->accessible_object = nullptr;
  g_free(self->name);
  g_free(self->description);
  parent_class->finalize(object);
}

// ---- the click action ----

gint action_count(AtkAction *action) {
  // Offers one action while the source says it can be clicked, and none otherwise.
  vesk_atk_object *self = self_of(action);
  return self->source && self->source->accessible_can_click() ? 1 : 0;
}

// Only action 0 exists. TRUE means the click has been queued, not that it has run.
gboolean do_action(AtkAction *action, gint i) {
  vesk_atk_object *self = self_of(action);
  if (i != 0 || !self->source || !self->source->accessible_can_click())
    return FALSE;
  // Run from the main loop, as a click would be, not inside the bus call.
  g_object_ref(self);
  // The reference taken above keeps the object alive until the idle callback runs. The source is
  // checked again there because it may have been destroyed in between.
  g_idle_add(
      [](gpointer data) -> gboolean {
        vesk_atk_object *self = self_of(data);
        if (self->source)
          self->source->accessible_click();
        g_object_unref(self);
        return G_SOURCE_REMOVE;
      },
      self);
  return TRUE;
}

const gchar *action_name(AtkAction *, gint i) { return i == 0 ? "click" : nullptr; }

void action_init(AtkActionIface *iface) {
  iface->get_n_actions = action_count;
  iface->do_action = do_action;
  iface->get_name = action_name;
  iface->get_keybinding = [](AtkAction *, gint) -> const gchar * { return nullptr; };
  iface->get_description = [](AtkAction *, gint) -> const gchar * { return nullptr; };
}

// ---- text ----

int64_t text_length(vesk_atk_object *self) { return self->source ? self->source->accessible_text_length() : 0; }

// Clamps the request to the text. With 300 characters, a start of -5 becomes 0, and an end of -1
// or 1000 becomes 300. An empty or reversed range still returns a fresh empty string, which the
// caller frees.
gchar *text_range(vesk_atk_object *self, int64_t start, int64_t end) {
  std::string out;
  const int64_t total = text_length(self);
  if (end < 0 || end > total)
    end = total;
  if (start < 0)
    start = 0;
  if (self->source && start < end)
    self->source->accessible_text(start, end, out);
  return g_strndup(out.data(), out.size());
}

gchar *get_text(AtkText *text, gint start, gint end) { return text_range(self_of(text), start, end); }

// Lengths are 64-bit but ATK counts in gint, so text longer than G_MAXINT reports G_MAXINT.
gint character_count(AtkText *text) { return (gint)std::min<int64_t>(text_length(self_of(text)), G_MAXINT); }

// Takes the first byte of a one-character range. At or past the end the range is empty, and the
// terminating 0 is returned.
gunichar character_at(AtkText *text, gint offset) {
  gchar *one = text_range(self_of(text), offset, (int64_t)offset + 1);
  gunichar c = (unsigned char)one[0];
  g_free(one);
  return c;
}

// Character granularity covers offset to offset + 1, and line, paragraph and sentence all take the
// source's line bounds. For words, spaces are the only separators. In the line "go north now"
// starting at 100, offset 104 scans back to 103 and forward to the space at 108, giving "north"
// with start 103 and end 108.
gchar *string_at(AtkText *text, gint offset, AtkTextGranularity granularity, gint *start, gint *end) {
  vesk_atk_object *self = self_of(text);
  const int64_t total = text_length(self);
  int64_t s = offset, e = (int64_t)offset + 1;
  if (granularity == ATK_TEXT_GRANULARITY_LINE || granularity == ATK_TEXT_GRANULARITY_PARAGRAPH ||
      granularity == ATK_TEXT_GRANULARITY_SENTENCE) {
    if (self->source)
      self->source->accessible_line(offset, &s, &e);
  } else if (granularity == ATK_TEXT_GRANULARITY_WORD) {
    int64_t line_start = 0, line_end = total;
    if (self->source)
      self->source->accessible_line(offset, &line_start, &line_end);
    std::string line;
    if (self->source)
      self->source->accessible_text(line_start, line_end, line);
    int64_t at = std::min<int64_t>(offset - line_start, (int64_t)line.size());
    int64_t a = at, b = at;
    while (a > 0 && line[(size_t)a - 1] != ' ')
      a--;
    while (b < (int64_t)line.size() && line[(size_t)b] != ' ')
      b++;
    s = line_start + a;
    e = line_start + b;
  }
  // Final clamp to [0, total] with end never before start, so an offset past the end yields an
  // empty string at total.
  s = std::max<int64_t>(0, std::min(s, total));
  e = std::max<int64_t>(s, std::min(e, total));
  *start = (gint)s;
  *end = (gint)e;
  return text_range(self, s, e);
}

// Maps the older boundary values onto granularities. Sentence boundaries are treated as lines,
// while character and any other boundary give one character. The start and end boundaries of a
// unit give the same range.
gchar *text_at_offset(AtkText *text, gint offset, AtkTextBoundary boundary, gint *start, gint *end) {
  AtkTextGranularity granularity = ATK_TEXT_GRANULARITY_CHAR;
  if (boundary == ATK_TEXT_BOUNDARY_WORD_START || boundary == ATK_TEXT_BOUNDARY_WORD_END)
    granularity = ATK_TEXT_GRANULARITY_WORD;
  else if (boundary == ATK_TEXT_BOUNDARY_LINE_START || boundary == ATK_TEXT_BOUNDARY_LINE_END ||
           boundary == ATK_TEXT_BOUNDARY_SENTENCE_START || boundary == ATK_TEXT_BOUNDARY_SENTENCE_END)
    granularity = ATK_TEXT_GRANULARITY_LINE;
  return string_at(text, offset, granularity, start, end);
}

// The caret is always reported at the end of the text, matching the caret-moved signal that
// flush_text sends with the new length.
gint caret_offset(AtkText *text) { return character_count(text); }

void text_init(AtkTextIface *iface) {
  iface->get_text = get_text;
  iface->get_character_count = character_count;
  iface->get_character_at_offset = character_at;
  iface->get_caret_offset = caret_offset;
  iface->get_string_at_offset = string_at;
  iface->get_text_at_offset = text_at_offset;
  iface->get_n_selections = [](AtkText *) -> gint { return 0; };
}

// Registered once, on first use. class_init saves the parent class so finalize can chain up.
// Children, states and extents still come from GtkContainerAccessible; this type adds the name,
// description, role and click action.
GType object_type() {
  static GType type = 0;
  if (!type) {
    GTypeInfo info = {};
    info.class_size = sizeof(GtkContainerAccessibleClass);
    info.class_init = [](gpointer klass, gpointer) {
      parent_class = G_OBJECT_CLASS(g_type_class_peek_parent(klass));
      G_OBJECT_CLASS(klass)->finalize = finalize;
      ATK_OBJECT_CLASS(klass)->get_name = get_name;
      ATK_OBJECT_CLASS(klass)->get_description = get_description;
      ATK_OBJECT_CLASS(klass)->get_role = get_role;
    };
    info.instance_size = sizeof(vesk_atk_object);
    type = g_type_register_static(GTK_TYPE_CONTAINER_ACCESSIBLE, "VeskAccessible", &info, GTypeFlags(0));
    GInterfaceInfo action = {};
    action.interface_init = [](gpointer iface, gpointer) { action_init(static_cast<AtkActionIface *>(iface)); };
    g_type_add_interface_static(type, ATK_TYPE_ACTION, &action);
  }
  return type;
}

// Derives from object_type, so text objects keep the click action and the overrides and only add
// the text interface. With no class_init of its own it inherits the parent's.
GType text_object_type() {
  static GType type = 0;
  if (!type) {
    GTypeInfo info = {};
    info.class_size = sizeof(GtkContainerAccessibleClass);
    info.instance_size = sizeof(vesk_atk_object);
    type = g_type_register_static(object_type(), "VeskAccessibleText", &info, GTypeFlags(0));
    GInterfaceInfo text = {};
    text.interface_init = [](gpointer iface, gpointer) { text_init(static_cast<AtkTextIface *>(iface)); };
    g_type_add_interface_static(type, ATK_TYPE_TEXT, &text);
  }
  return type;
}

// The widget classes taught to hand out our objects, with the handler each had before.
struct taught_class {
  GType type;
  AtkObject *(*original)(GtkWidget *);
};
// At most eight widget classes can be taught. teach_class ignores any beyond that, and their
// widgets keep GTK's handler.
taught_class taught[8];
int taught_count = 0;

// Installed as get_accessible for a whole widget class, so it also runs for that class's widgets
// that have no source. Those go to the class's previous handler, found by exact type, or get null
// when no taught type matches.
AtkObject *widget_accessible(GtkWidget *widget) {
  auto *source = static_cast<vesk_accessible_source *>(g_object_get_data(G_OBJECT(widget), source_key));
  if (!source) {
    for (int i = 0; i < taught_count; i++)
      if (G_TYPE_FROM_INSTANCE(widget) == taught[i].type)
        return taught[i].original(widget);
    return nullptr;
  }
  // The object is made once per widget and reused on every later request.
  if (auto *made = static_cast<AtkObject *>(g_object_get_data(G_OBJECT(widget), object_key)))
    return made;
  GType type = source->accessible_has_text() ? text_object_type() : object_type();
  AtkObject *object = ATK_OBJECT(g_object_new(type, "widget", widget, nullptr));
  vesk_atk_object *self = self_of(object);
  self->source = source;
  atk_object_initialize(object, widget);
  source->accessible_object = object;
  refresh_words(self, false);
  // The bus starts out knowing the text already present, so flush_text announces only what arrives
  // afterwards.
  self->announced = source->accessible_has_text() ? source->accessible_text_length() : 0;
  self->dropped = source->accessible_has_text() ? source->accessible_text_dropped() : 0;
  if (source->accessible_has_text())
    source->arrivals_from_now();
  // The object lives as long as the widget; once the widget goes it answers as defunct.
  g_object_set_data_full(G_OBJECT(widget), object_key, object, g_object_unref);
  g_signal_connect(widget, "destroy", G_CALLBACK(+[](GtkWidget *, gpointer data) {
                     gtk_accessible_set_widget(GTK_ACCESSIBLE(data), nullptr);
                   }),
                   object);
  return object;
}

// Teaches each type once by replacing get_accessible in its class structure. The old handler is
// kept for widget_accessible's fallback.
void teach_class(GtkWidget *widget) {
  GType type = G_TYPE_FROM_INSTANCE(widget);
  for (int i = 0; i < taught_count; i++)
    if (taught[i].type == type)
      return;
  if (taught_count == (int)(sizeof taught / sizeof taught[0]))
    return;
  GtkWidgetClass *klass = GTK_WIDGET_CLASS(g_type_class_peek(type));
  taught[taught_count++] = taught_class{type, klass->get_accessible};
  klass->get_accessible = widget_accessible;
}

// Brings the bus from what it was told up to the source's current text. Example: 1000 characters
// announced, 200 newly dropped from the front, 850 now. That sends a delete of 200 at 0, leaving
// 800 announced, then an insert of 50 at 800 and a caret move to 850. Zeroing the timer first lets
// accessible_text_grew schedule the next flush.
gboolean flush_text(gpointer data) {
  vesk_atk_object *self = self_of(data);
  self->timer = 0;
  if (!self->source)
    return G_SOURCE_REMOVE;
  const int64_t now = self->source->accessible_text_length();
  // The oldest lines left: what the bus knows moved down by as many characters.
  const int64_t dropped = self->source->accessible_text_dropped();
  if (dropped > self->dropped) {
    const int64_t gone = std::min(dropped - self->dropped, self->announced);
    if (gone > 0)
      g_signal_emit_by_name(self, "text-changed::delete", 0, (gint)std::min<int64_t>(gone, G_MAXINT));
    self->announced -= gone;
    self->dropped = dropped;
  }
  // The text shrank below what the bus knows, as after a clear, so the bus is told that all of it
  // went.
  if (now < self->announced) {
    g_signal_emit_by_name(self, "text-changed::delete", 0, (gint)std::min<int64_t>(self->announced, G_MAXINT));
    self->announced = 0;
  }
  if (now > self->announced) {
    // Flood limit: growing from 0 to 50000 characters reports only the last 16384, as an insert at
    // 33616.
    const int64_t from = std::max(self->announced, now - insert_limit);
    g_signal_emit_by_name(self, "text-changed::insert", (gint)from, (gint)(now - from));
    g_signal_emit_by_name(self, "text-caret-moved", (gint)std::min<int64_t>(now, G_MAXINT));
    self->announced = now;
  }
  return G_SOURCE_REMOVE;
}

// ---- notices of arrived text ----

// A notification that is showing from the moment it is made: its name is the text to say.
struct vesk_atk_notice {
  AtkObject parent;
};

// Every notice reports visible and showing, whatever its parent's state.
AtkStateSet *notice_states(AtkObject *) {
  AtkStateSet *states = atk_state_set_new();
  atk_state_set_add_state(states, ATK_STATE_VISIBLE);
  atk_state_set_add_state(states, ATK_STATE_SHOWING);
  return states;
}

GType notice_type() {
  static GType type = 0;
  if (!type) {
    GTypeInfo info = {};
    info.class_size = sizeof(AtkObjectClass);
    info.class_init = [](gpointer klass, gpointer) { ATK_OBJECT_CLASS(klass)->ref_state_set = notice_states; };
    info.instance_size = sizeof(vesk_atk_notice);
    type = g_type_register_static(ATK_TYPE_OBJECT, "VeskNotice", &info, GTypeFlags(0));
  }
  return type;
}

} // namespace

// Clears its timer and passes the current dropped count to arrivals. It then asks due, with the
// time in milliseconds, for a range to speak. A due range is read from the source, trimmed by
// drop_skipped and shaped with arrivals.cut, and an empty result shows nothing. When nothing is
// due but a positive wait comes back, the function schedules itself again after that many
// milliseconds.
int vesk_accessible_source::arrivals_tick(void *data) {
  auto *self = static_cast<vesk_accessible_source *>(data);
  self->arrivals_timer = 0;
  int64_t from = 0, to = 0, wait = 0;
  self->arrivals.front_left(self->accessible_text_dropped());
  if (self->arrivals.due(g_get_monotonic_time() / 1000, self->accessible_text_length(), &from, &to, &wait)) {
    std::string words;
    self->accessible_text(from, to, words);
    self->arrivals.drop_skipped(words, from);
    vesk_arrival_notice::shape(words, self->arrivals.cut);
    if (!words.empty())
      self->show_notice(words);
  } else if (wait > 0) {
    self->arrivals_timer = g_timeout_add((guint)wait, (GSourceFunc)arrivals_tick, self);
  }
  return G_SOURCE_REMOVE;
}

// No notice is made without a widget and its toplevel. The notice is parented to the toplevel's
// accessible.
void vesk_accessible_source::show_notice(const std::string &words) {
  auto *widget = static_cast<GtkWidget *>(widget_handle);
  GtkWidget *top = widget ? gtk_widget_get_toplevel(widget) : nullptr;
  if (!top)
    return;
  // A new object each time: a reader keeps what it learnt of an object's name, and speaks a
  // notification when it appears.
  AtkObject *notice = ATK_OBJECT(g_object_new(notice_type(), nullptr));
  atk_object_initialize(notice, nullptr);
  notice->role = ATK_ROLE_NOTIFICATION;
  atk_object_set_name(notice, words.c_str());
  atk_object_set_parent(notice, gtk_widget_get_accessible(top));
  // The most recent notices keep references. The one in the last slot is released, the rest move
  // down one, and the new notice takes slot 0, so once the array is full each call frees exactly
  // one.
  const int kept = (int)(sizeof notices / sizeof notices[0]);
  if (notices[kept - 1])
    g_object_unref(notices[kept - 1]);
  for (int i = kept - 1; i > 0; i--)
    notices[i] = notices[i - 1];
  notices[0] = notice;
  // SHOWING is announced only after the name and parent are set.
  atk_object_notify_state_change(notice, ATK_STATE_SHOWING, TRUE);
}

// Both timers hold raw pointers, one to this source and one to its object, so they are removed
// here. The object can outlive the source, because the widget holds it, and it is left with a null
// source.
vesk_accessible_source::~vesk_accessible_source() {
  if (arrivals_timer)
    g_source_remove(arrivals_timer);
  for (void *notice : notices)
    if (notice)
      g_object_unref(notice);
  if (accessible_object) {
    vesk_atk_object *self = self_of(accessible_object);
    self->source = nullptr;
    if (self->timer) {
      g_source_remove(self->timer);
      self->timer = 0;
    }
  }
}

// Needs a wxWindow with a native handle; otherwise nothing is attached.
void vesk_accessible_source::attach_accessible(wxWindow *window) {
  GtkWidget *widget = window ? window->GetHandle() : nullptr;
  if (!widget)
    return;
  g_object_set_data(G_OBJECT(widget), source_key, this);
  widget_handle = widget;
  teach_class(widget);
}

// Notices go out only for words that differ from the cache.
void vesk_accessible_source::accessible_changed() {
  if (accessible_object)
    refresh_words(self_of(accessible_object), true);
}

// Text growth before any object exists is ignored, and that includes the arrival notices.
void vesk_accessible_source::accessible_text_grew() {
  if (!accessible_object)
    return;
  // One look per tick, whatever arrived meanwhile.
  if (arrivals_on && !arrivals_timer)
    arrivals_timer = g_timeout_add(insert_tick_ms, (GSourceFunc)arrivals_tick, this);
  vesk_atk_object *self = self_of(accessible_object);
  if (!self->timer)
    self->timer = g_timeout_add(insert_tick_ms, flush_text, self);
}

void vesk_name_accessible(wxWindow *window, const char *name) {
  GtkWidget *widget = window ? window->GetHandle() : nullptr;
  if (!widget)
    return;
  // A multi-line control's handle is its scrolled window: name the text view inside as well.
  atk_object_set_name(gtk_widget_get_accessible(widget), name);
  if (GTK_IS_SCROLLED_WINDOW(widget))
    if (GtkWidget *child = gtk_bin_get_child(GTK_BIN(widget)))
      atk_object_set_name(gtk_widget_get_accessible(child), name);
}

// Holds a reference to the toplevel until the idle source is removed, when g_object_unref drops
// it.
void vesk_accessible_focus_returned(wxWindow *window) {
  GtkWidget *widget = window ? window->GetHandle() : nullptr;
  GtkWidget *top = widget ? gtk_widget_get_toplevel(widget) : nullptr;
  if (!top || !GTK_IS_WINDOW(top))
    return;
  g_object_ref(top);
  // After GTK's own focus pass, which runs at the default idle priority.
  g_idle_add_full(
      G_PRIORITY_LOW,
      [](gpointer data) -> gboolean {
        GtkWidget *focus = gtk_window_get_focus(GTK_WINDOW(data));
        // Gives up if focus has moved away or the widget has no GdkWindow by the time the callback
        // runs.
        if (!focus || !gtk_widget_has_focus(focus) || !gtk_widget_get_window(focus))
          return G_SOURCE_REMOVE;
        // GTK's focus tracking follows focus-in events: one more for the widget that has the keys.
        GdkEvent *event = gdk_event_new(GDK_FOCUS_CHANGE);
        // The event owns this window reference, and gdk_event_free releases it.
        event->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(focus)));
        event->focus_change.send_event = TRUE;
        event->focus_change.in = TRUE;
        gtk_widget_send_focus_change(focus, event);
        gdk_event_free(event);
        return G_SOURCE_REMOVE;
      },
      top, g_object_unref);
}
