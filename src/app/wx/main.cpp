// The program: the application object does everything.
#include "app/wx/app.h"

wxIMPLEMENT_APP(vesk_app);
