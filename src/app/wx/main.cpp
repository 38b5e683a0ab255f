// The program: --help and --version are answered before the toolkit starts; everything else is
// the application object's.
#include "app/command_line.h"
#include "app/wx/app.h"

#include <cstdio>

wxIMPLEMENT_APP_NO_MAIN(vesk_app);

int main(int argc, char **argv) {
  int option = vesk_find_early_option(argc, argv);
  if (option != vesk_early_none)
    return vesk_print_early_option(option, stdout) ? 0 : 1;
  return wxEntry(argc, argv);
}
