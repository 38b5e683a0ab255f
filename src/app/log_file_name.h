// The file name File / Save Logfile suggests: the character's name and the date, with the
// extension of the chosen format, which follows the format when the player picks another.
#pragma once

#include <ctime>

#include "support/fixed_text.h"

// "<character>-<YYYY-MM-DD>.html", or ".txt" for plain text, the date local to when. Only letters,
// digits, "-" and "_" of the name are kept (the name comes from the server and must not lead into
// another folder); without any, the name is "quorveth".
void vesk_suggested_log_name(const char *character, std::time_t when, bool plain_text, vesk_fixed_text &name);

// The name in the dialog when the player picks a format: a name ending in ".html" or ".txt" (in
// any case) takes the format's extension; any other name stays as the player typed it. True when
// the name changed.
bool vesk_log_name_for_format(const char *current, bool plain_text, vesk_fixed_text &name);
