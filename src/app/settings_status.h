// What the client tells the server of its settings: the "qvclstatus" line, and the layout switches
// the main window reads from the current character's settings.
#pragma once

#include "app/layout.h"
#include "support/fixed_text.h"

// The "qvclstatus" line with the display settings of the current character and the system.
void vesk_settings_status_line(vesk_fixed_text &line);

// The layout switches of the current character (their defaults without one), and its background
// pattern.
void vesk_read_layout_settings(vesk_layout_settings &settings, int &background_style);
