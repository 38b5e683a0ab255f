// Popup windows and their buttons: each popup is a real top-level window titled by the server,
// owned through its button; the manager places the buttons and answers the popup model.
#include "panels/wx/popup_windows.h"

#include "drawing/wx/wx_font.h"
#include "drawing/wx/wx_text.h"
#include "support/log.h"
#include "text/wx/ansi_display.h"

#include <algorithm>
#include <gtk/gtk.h>
#include <wx/display.h>
#include <wx/gdicmn.h>

namespace {

// The work area of the display the popup belongs on (its main window's).
wxRect screen_area(wxWindow *window) {
  // The popup's parent is the main window it floats on, so its display is the one that counts; a
  // window without a parent falls back to itself.
  wxWindow *anchor = window->GetParent() ? window->GetParent() : window;
  // wxDisplay::GetFromWindow gives wxNOT_FOUND when the window lies on no display, and display 0
  // is used then.
  const int n = wxDisplay::GetFromWindow(anchor);
  return wxDisplay(n == wxNOT_FOUND ? 0 : (unsigned)n).GetClientArea();
}

// A popup's window and button, destroyed together.
struct popup_pair : vesk_popup_view {
  // Set by create_view before the pair is handed out; the destructor uses it without a check.
  vesk_popup_button *button = nullptr;
  vesk_popup_window *window = nullptr;

  // The controller is cleared first so the window's own destructor does not call unlink_window on
  // a button that is going away; the button's links are cleared so a late press finds no entry.
  ~popup_pair() override {
    if (window) {
      window->controller = nullptr;
      window->Destroy();
    }
    button->window = nullptr;
    button->entry = nullptr;
    button->Destroy();
  }
  // A pair without a window never counts as shown.
  bool is_shown() override { return window && window->IsShown(); }
  void show(bool on) override {
    if (window)
      window->Show(on);
  }
  void set_button_state(int state) override { button->set_state(state); }
  void get_geometry(int &x, int &y, int &width, int &height) override {
    if (!window)
      return;
    wxPoint p = window->GetPosition();
    wxSize s = window->GetSize();
    x = p.x, y = p.y, width = s.GetWidth(), height = s.GetHeight();
  }
  void move(int x, int y) override {
    if (window)
      window->move_to(x, y);
  }
  // Whatever size the server or a saved record asks for, the window stays within the screen.
  void resize(int width, int height) override {
    if (!window)
      return;
    const wxRect area = screen_area(window);
    // For example, 5000 pixels asked on a 1920-wide work area becomes 1920, and zero or a negative
    // size becomes 1.
    window->SetSize(std::max(std::min(width, area.GetWidth()), 1), std::max(std::min(height, area.GetHeight()), 1));
  }
  void fit_to_text(int columns, int rows) override {
    if (!window)
      return;
    // Without a main text font, each cell is taken as 8 by 13 pixels.
    int cw = 8, lh = 13;
    if (vesk_main_text_font) {
      cw = std::max(1, vesk_main_text_font->glyph_width('M'));
      lh = std::max(1, vesk_main_text_font->glyph_height('M'));
    }
    // Columns and rows are at most 100000 each, so these products stay far from overflow.
    const int width = std::max(columns, 1) * cw, height = std::max(rows, 1) * lh + lh / 2;
    const wxRect area = screen_area(window);
    // The frame is the title bar and borders, taken off the work area so that the whole window,
    // not just its client area, fits on the screen.
    const wxSize frame = window->GetSize() - window->GetClientSize();
    window->SetClientSize(std::max(std::min(width, area.GetWidth() - frame.GetWidth()), 1),
                          std::max(std::min(height, area.GetHeight() - frame.GetHeight()), 1));
  }
};

} // namespace

// ---- window ----

vesk_popup_window::vesk_popup_window(wxWindow *parent, const wxString &title)
    : wxFrame(parent, wxID_ANY, title, wxPoint(48, 48), wxSize(300, 200),
              wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX | wxRESIZE_BORDER | wxFRAME_TOOL_WINDOW |
                  wxFRAME_FLOAT_ON_PARENT | wxCLIP_CHILDREN,
              "popup window " + title) {
  SetBackgroundColour(*wxBLACK);
  // The display is given the whole client area by on_size.
  display = new vesk_ansi_display(this, wxID_ANY, "popup window " + title + " display");
  // A popup shows its text from the top, keeps following, and has no frame of its own.
  display->text.top_anchored = true;
  display->text.never_unfollow = true;
  display->interpreter.border = false;
  if (vesk_main_text_font)
    display->set_font(vesk_main_text_font);
  Bind(wxEVT_CLOSE_WINDOW, &vesk_popup_window::on_close, this);
  Bind(wxEVT_SIZE, &vesk_popup_window::on_size, this);
  // Recorded so that a window shown before any move_to still appears at its starting place.
  wanted_x = GetPosition().x, wanted_y = GetPosition().y;
  // Connected after the toolkit's own handlers, so this move comes last when the window appears.
  g_signal_connect_after(GetHandle(), "map-event", G_CALLBACK(on_map), this);
}

void vesk_popup_window::move_to(int x, int y) {
  wanted_x = x, wanted_y = y;
  Move(x, y);
}

// Returning 0 lets the map event go on to the other handlers.
int vesk_popup_window::on_map(void *widget, void *, void *self) {
  // The toolkit believes the window already where it was asked to be and would skip the move.
  auto *w = static_cast<vesk_popup_window *>(self);
  gtk_window_move(GTK_WINDOW(widget), w->wanted_x, w->wanted_y);
  return 0;
}

// The button that controls this window stops pointing at it.
vesk_popup_window::~vesk_popup_window() {
  if (controller)
    controller->unlink_window(this);
}

void vesk_popup_window::on_close(wxCloseEvent &event) {
  // A close that cannot be refused, such as at shutdown, goes on to the default handling, which
  // destroys the window.
  if (!event.CanVeto()) {
    event.Skip();
    return;
  }
  // A user's close becomes a toggle through the model, so the model's state and the latching
  // button stay in step, and the window is kept for reuse.
  event.Veto();
  if (!controller || !controller->entry) {
    if (vesk_debug_level > 1)
      format_message("Error in vesk_popup_window::close_handler(), no controller?\n");
    // With no entry there is no model state to change, so the window only hides.
    Hide();
    return;
  }
  controller->manager->toggle(*controller->entry);
}

void vesk_popup_window::on_size(wxSizeEvent &event) {
  // Skipped so that the frame's own size handling still runs; the display gets at least 24 pixels
  // of height.
  event.Skip();
  wxSize c = GetClientSize();
  display->set_geometry(0, 0, std::max(c.GetWidth(), 1), std::max(c.GetHeight(), 24));
}

// ---- button ----

vesk_popup_button::vesk_popup_button(wxWindow *parent, vesk_popup_manager *m) : vesk_image_button(parent, 1), manager(m) {}

// The entry is null once its pair is being destroyed, and a press then does nothing.
void vesk_popup_button::press() {
  if (entry)
    manager->toggle(*entry);
}

void vesk_popup_button::unlink_window(vesk_popup_window *w) {
  // Only the window this button controls may unlink itself.
  if (w != window) {
    if (vesk_debug_level > 1)
      format_message("Error in vesk_popup_button::unlink_window(), bad target?\n");
    return;
  }
  window = nullptr;
}

// ---- manager ----

vesk_popup_manager::vesk_popup_manager(wxWindow *parent) { owner = parent; }

vesk_popup_manager::~vesk_popup_manager() = default;

// The returned pair becomes the entry's view, so the entry owns both the window and the button.
// Both start hidden until the model and the bar show them.
std::unique_ptr<vesk_popup_view> vesk_popup_manager::create_view(const vesk_popup_entry &entry) {
  std::unique_ptr<popup_pair> pair(new popup_pair);
  pair->window = new vesk_popup_window(owner, vesk_text_from_server(entry.title.c_str()));
  pair->window->Hide();
  if (entry.noscroll)
    pair->window->display->show_scrollbar(false);
  if (entry.nowrap)
    pair->window->display->interpreter.set_word_wrap(false);
  pair->button = new vesk_popup_button(owner, this);
  pair->button->SetName("popup button " + vesk_text_from_server(entry.name.c_str()));
  pair->button->Hide();
  pair->button->model.set_label(entry.name.c_str());
  // The model changes the entry through this pointer on toggle; the entry outlives the pair
  // because the entry owns it.
  pair->button->entry = const_cast<vesk_popup_entry *>(&entry);
  pair->button->window = pair->window;
  // The button and the window point at each other; each side clears its link when the other goes.
  pair->window->controller = pair->button;
  return pair;
}

vesk_ansi_display *vesk_popup_manager::find_display(const char *name) {
  vesk_popup_entry *e = model.lookup(name);
  if (!e)
    return nullptr;
  // The cast holds because every view is made by create_view.
  popup_pair *pair = static_cast<popup_pair *>(e->view.get());
  return pair->window ? pair->window->display : nullptr;
}

void vesk_popup_manager::flash() {
  for (vesk_popup_entry *e : model.buttons)
    static_cast<popup_pair *>(e->view.get())->button->start_flash();
}

// Entries shown only in the menu get the font as well as those with a button.
void vesk_popup_manager::set_font(const vesk_glyph_font *font) {
  auto apply = [font](vesk_popup_entry *e) {
    popup_pair *pair = static_cast<popup_pair *>(e->view.get());
    if (!pair->window) {
      if (vesk_debug_level > 1)
        format_message("Error in vesk_popup_button::change_font(), no target?\n");
      return;
    }
    pair->window->display->set_font(font);
    pair->button->render();
  };
  for (vesk_popup_entry *e : model.buttons)
    apply(e);
  for (vesk_popup_entry *e : model.menu_only)
    apply(e);
}

void vesk_popup_manager::set_visible(int flag) {
  // Only entries with a button are shown or hidden here.
  for (vesk_popup_entry *e : model.buttons)
    static_cast<popup_pair *>(e->view.get())->button->Show(flag != 0);
}

void vesk_popup_manager::set_geometry(int gx, int gy, int, int gh) {
  // The buttons are squares of side gh-7 (at least 1), in a row 4 pixels in from the left and top,
  // with 4-pixel gaps. For example, gh 27 gives side 20 and left edges at gx+4, gx+28 and gx+52.
  const int e = std::max(1, gh - 7);
  int k = 0;
  for (vesk_popup_entry *entry : model.buttons)
    static_cast<popup_pair *>(entry->view.get())->button->set_geometry(gx + 4 + k++ * (e + 4), gy + 4, e, e);
}

void vesk_popup_manager::theme_changed() {
  for (vesk_popup_entry *e : model.buttons)
    static_cast<popup_pair *>(e->view.get())->button->render();
}

void vesk_popup_manager::send_command(const char *text, int echo) {
  if (vesk_buttons_target)
    vesk_buttons_target->button_command(text, echo);
}

void vesk_popup_manager::screen_size(int &width, int &height) {
  // The whole size of the primary display, work area and panels included, unlike screen_area.
  wxSize s = wxGetDisplaySize();
  width = s.GetWidth();
  height = s.GetHeight();
}

void vesk_popup_manager::focus_input() {
  if (owner)
    transfer_focus_main(owner);
}

void vesk_popup_manager::menu_changed() {
  if (on_menu_changed)
    on_menu_changed();
}

void vesk_popup_manager::buttons_changed() {
  // The buttons are laid out again with the group's last geometry and shown flag, since the list
  // of buttons has changed.
  set_geometry(x, y, width, height);
  set_visible(shown);
}
