// The channel window's toolkit side: tab buttons and displays made per channel, placed and shown
// as the model says.
#include "panels/wx/channel_window.h"

#include "drawing/themes.h"
#include "drawing/wx/wx_font.h"
#include "drawing/wx/wx_text.h"
#include "text/wx/ansi_display.h"

#include <wx/tooltip.h>

namespace {

// A channel's windows, destroyed with its record.
struct channel_windows : vesk_channel_view {
  // Both windows are made in vesk_channel_window::create; the destructor runs when the model drops
  // the channel record that owns this view, and destroys the tab and the display with it.
  vesk_channel_tab *tab = nullptr;
  vesk_ansi_display *display = nullptr;
  ~channel_windows() override {
    tab->Destroy();
    display->Destroy();
  }
  void append(const char *text, int length) override { display->process_text_data(text, length); }
};

// The cast holds only while every channel's view was made by vesk_channel_window::create.
channel_windows &windows_of(const vesk_channel &c) { return *static_cast<channel_windows *>(c.view.get()); }

} // namespace

// ---- tabs ----

vesk_channel_tab::vesk_channel_tab(wxWindow *parent, vesk_channel_window *w, bool with_mover)
    : vesk_image_button(parent, 0), window(w) {
  access_role = vesk_access_role::page_tab;
  // The mover is a child of the tab, and its press reports this tab to the window.
  if (with_mover) {
    mover = new vesk_image_button(this, 0);
    mover->on_press = [this] { window->mover_pressed(this); };
  }
}

void vesk_channel_tab::layout(int resized) {
  const int w = panel_width(), h = panel_height();
  // The mover is a square of side h - 3 at the tab's right end: a 108 by 13 tab puts a 10 by 10
  // mover at x 97, y 3.
  if (mover)
    mover->set_geometry(w - h + 2, 3, h - 3, h - 3);
  if (resized)
    render();
}

void vesk_channel_tab::render() {
  // Nothing is drawn until the medium font exists.
  if (!vesk_medium_fixed_font)
    return;
  vesk_render_tab(pictures, panel_width(), panel_height(), model.label, current_button_theme(),
                  *vesk_medium_fixed_font);
  if (mover) {
    vesk_render_tab_mover(mover->pictures, mover->panel_width(), mover->panel_height(), current_button_theme());
    mover->refresh();
  }
  refresh();
}

// A tab press goes to its window rather than to on_press.
void vesk_channel_tab::press() { window->tab_pressed(this); }

// ---- the window ----

vesk_channel_window::vesk_channel_window(wxWindow *parent) {
  owner = parent;
  // The row switch is a latching button; after each switch it is drawn down while row 1 is the
  // current row.
  row_switch = new vesk_image_button(parent, 1);
  row_switch->SetName("channel row switch");
  row_switch->on_press = [this] {
    model.switch_rows();
    row_switch->set_state(model.current_row == 1 ? VESK_BUTTON_DOWN : VESK_BUTTON_UP);
    relayout();
  };
  placeholder_tab = new vesk_channel_tab(parent, this, false);
  placeholder_tab->model.set_label("(no channel)");
  placeholder_tab->SetToolTip("There are no channels to display yet. When there are,\nuse the buttons here to switch "
                              "between channels.");
  placeholder_display = new vesk_ansi_display(parent, wxID_ANY, "Blank Channel Tab");
  placeholder_display->output_text(" \n(Tabbed channel window - messages from other players will appear here.)\n");
  placeholder_display->SetToolTip("There are no channels to display yet. When\nthere are, they will be displayed here.");
  if (vesk_main_text_font)
    set_font(vesk_main_text_font);
  // Every window stays hidden until the group is shown through set_visible.
  shown = 0;
  row_switch->Hide();
  placeholder_tab->Hide();
  placeholder_display->Hide();
}

vesk_channel_window::~vesk_channel_window() = default;

// The model calls this for each new channel; its windows start hidden, take the font chosen so far
// and show the channel's introduction as their first text.
std::unique_ptr<vesk_channel_view> vesk_channel_window::create(const vesk_channel &channel) {
  std::unique_ptr<channel_windows> w(new channel_windows);
  w->tab = new vesk_channel_tab(owner, this, true);
  w->tab->SetName(vesk_text_from_server(channel.name) + " tab");
  w->tab->Hide();
  w->tab->model.set_label(channel.name);
  w->display = new vesk_ansi_display(owner, wxID_ANY, vesk_text_from_server(channel.name));
  w->display->Hide();
  if (font)
    w->display->set_font(font);
  char text[200];
  vesk_channel_tooltip(channel, text);
  w->tab->SetToolTip(wxString::From8BitData(text));
  w->display->SetToolTip(wxString::From8BitData(text));
  char intro[80];
  vesk_channel_introduction(channel, intro);
  w->display->output_text(intro);
  return w;
}

void vesk_channel_window::divert(const char *name) {
  const size_t before = model.channels.size();
  model.divert(name);
  // The layout is redone only when the divert added a channel, which shows as a change in the
  // channel count.
  if (model.channels.size() != before)
    relayout();
}

bool vesk_channel_window::display_text(const char *text, int length) { return model.display_text(text, length); }

void vesk_channel_window::remove_all() {
  model.remove_all();
  relayout();
}

void vesk_channel_window::set_font(const vesk_glyph_font *f) {
  font = f;
  placeholder_display->set_font(f);
  for (auto &c : model.channels)
    windows_of(*c).display->set_font(f);
}

void vesk_channel_window::refresh_received() {
  bool marks = false;
  for (auto &c : model.channels) {
    if (!c->received)
      continue;
    // Clearing the mark means each display is redrawn once per block of server data, however many
    // runs of text it took.
    c->received = 0;
    windows_of(*c).display->refresh_all();
    marks = true;
  }
  if (marks && shown)
    set_visible(1); // the tabs' unread looks
}

vesk_text_buffer *vesk_channel_window::current_text() {
  // The selected channel's scrollback is returned only when that channel sits on the current row;
  // otherwise the placeholder's is.
  if (model.selected && model.selected->row == model.current_row)
    return &windows_of(*model.selected).display->text;
  return &placeholder_display->text;
}

vesk_channel *vesk_channel_window::channel_of(vesk_channel_tab *tab) {
  // A linear search over the channels; the placeholder tab belongs to no channel and gives
  // nullptr.
  for (auto &c : model.channels)
    if (windows_of(*c).tab == tab)
      return c.get();
  return nullptr;
}

void vesk_channel_window::tab_pressed(vesk_channel_tab *tab) {
  vesk_channel *c = channel_of(tab);
  if (!c)
    return;
  model.select(c);
  set_visible(shown);
}

void vesk_channel_window::mover_pressed(vesk_channel_tab *tab) {
  vesk_channel *c = channel_of(tab);
  if (!c)
    return;
  model.move_to_other_row(c);
  relayout();
}

void vesk_channel_window::relayout() {
  // The stored rectangle is reused, so the layout is redone without any change in size.
  set_geometry(x, y, width, height);
  set_visible(shown);
}

void vesk_channel_window::set_geometry(int gx, int gy, int gw, int gh) {
  int tw = 108, th = 13;
  // Without the medium font a tab is 108 by 13; with it, a tab is as wide as eighteen characters
  // of that font.
  if (vesk_medium_fixed_font)
    vesk_bitmap(0, 0).GetTextExtent(*vesk_medium_fixed_font, "123456789012345678", &tw, &th);
  vesk_channel_placement p = model.place(gx, gy, gw, gh, tw, th);
  row_switch->set_geometry(p.row_switch.x, p.row_switch.y, p.row_switch.width, p.row_switch.height);
  placeholder_tab->set_geometry(p.placeholder_tab.x, p.placeholder_tab.y, p.placeholder_tab.width,
                                p.placeholder_tab.height);
  placeholder_display->set_geometry(p.display.x, p.display.y, p.display.width, p.display.height);
  size_t k = 0;
  for (auto &c : model.channels) {
    channel_windows &w = windows_of(*c);
    // Only channels on the current row get a tab rectangle, handed out in order; a tab left over
    // when the rectangles run out keeps its old place.
    if (c->row == model.current_row && k < p.tabs.size()) {
      const vesk_rect &r = p.tabs[k++];
      w.tab->set_geometry(r.x, r.y, r.width, r.height);
    }
    // Every channel's display gets the same rectangle; set_visible decides which one is shown.
    w.display->set_geometry(p.display.x, p.display.y, p.display.width, p.display.height);
  }
}

void vesk_channel_window::set_visible(int flag) {
  // The selection is settled before display_visible and tab_state read it.
  model.settle_selection();
  for (auto &c : model.channels) {
    channel_windows &w = windows_of(*c);
    w.display->Show(model.display_visible(*c, flag));
    // The look only: every tab stays pressable, whatever it shows.
    const int state = model.tab_state(*c);
    w.tab->look = state;
    w.tab->mover->look = state;
    w.tab->Show(model.tab_visible(*c, flag));
    w.tab->refresh();
    w.tab->mover->refresh();
  }
  const bool placeholder = model.placeholder_visible(flag);
  placeholder_tab->Show(placeholder);
  placeholder_display->Show(placeholder);
  // The row switch follows the flag alone, whatever the channel count.
  row_switch->Show(flag != 0);
}

void vesk_channel_window::theme_changed() {
  row_switch->render();
  placeholder_tab->render();
  for (auto &c : model.channels)
    windows_of(*c).tab->render();
}
