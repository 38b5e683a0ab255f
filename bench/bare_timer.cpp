// The baseline of the idle and memory figures: a wxWidgets program whose only work is a 20 ms
// timer, as the client's tick is, in a frame of the client's size. bench/flood_race.py runs it.
#include <wx/frame.h>
#include <wx/timer.h>
#include <wx/wx.h>

namespace {
class bare_frame : public wxFrame {
public:
  bare_frame() : wxFrame(nullptr, wxID_ANY, "bare timer", wxDefaultPosition, wxSize(984, 728)), timer(this) {
    Bind(wxEVT_TIMER, [this](wxTimerEvent &) { ticks++; });
    timer.Start(20);
  }
  wxTimer timer;
  long ticks = 0;
};
} // namespace

// Outside the anonymous namespace: the application macro defines an accessor for it.
class bare_app : public wxApp {
public:
  bool OnInit() override {
    (new bare_frame)->Show();
    return true;
  }
};

wxIMPLEMENT_APP(bare_app);
