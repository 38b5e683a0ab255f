// vesk_app: start-up in its fixed order and the exit hook.
#pragma once

#include "drawing/bitmap.h"

#include <wx/app.h>

class vesk_app : public wxApp {
public:
  bool Initialize(int &argc, wxChar **argv) override;
  bool OnInit() override;
  int OnExit() override;
};

extern int vesk_gui_client;
extern int vesk_screen_width, vesk_screen_height;
