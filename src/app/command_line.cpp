// The options answered before start-up: a launcher never passes them, a player at a shell does,
// and neither the window nor the configuration directory may appear for them.
#include "app/command_line.h"

#include "net/connection.h"
#include "support/words.h"

#include <cstring>

namespace {

// "--" followed by a non-empty prefix of the option's name.
bool long_option(const char *arg, const char *name) {
  if (std::strncmp(arg, "--", 2) || !arg[2])
    return false;
  size_t n = std::strlen(arg + 2);
  return n <= std::strlen(name) && !std::strncmp(arg + 2, name, n);
}

const char *const help_text =
    "Usage: quorveth [OPTION]...\n"
    "Play the text game Quorveth in a window: the server's coloured text, an input line, a map,\n"
    "status bars, channel tabs and popup windows.\n"
    "\n"
    "  -l VERSION  record the version of the launcher that started the client\n"
    "  -n          started by an old-style launcher\n"
    "  --help      display this help and exit\n"
    "  --version   output version information and exit\n"
    "\n"
    "Other arguments are written to the debug log and otherwise ignored.\n"
    "\n"
    "Environment:\n"
    "  HOME                 the settings and logs live in $HOME/.Quorveth\n"
    "  QUORVETH_SERVER      game server as host or host:port (port 3102 by default)\n"
    "  QUORVETH_WEB_SERVER  web server for the sound pack as host or host:port (port 80 by default)\n"
    "\n"
    "See quorveth(6) for the keyboard shortcuts and the files.\n";

} // namespace

int vesk_find_early_option(int argc, const char *const *argv) {
  for (int i = 1; i < argc; i++) {
    const char *arg = argv[i];
    if (!arg)
      continue;
    if (!std::strcmp(arg, "--"))
      break;
    if (word_equal(arg, "-l")) {
      i++;
      continue;
    }
    if (long_option(arg, "help"))
      return vesk_early_help;
    if (long_option(arg, "version"))
      return vesk_early_version;
  }
  return vesk_early_none;
}

int vesk_print_early_option(int option, FILE *out) {
  int ok = 1;
  if (option == vesk_early_help)
    ok = std::fputs(help_text, out) >= 0;
  else if (option == vesk_early_version)
    ok = std::fprintf(out, "quorveth %s\n", vesk_client_version) > 0;
  else
    return 0;
  // A full disk or closed pipe must not pass for a printed answer.
  return std::fflush(out) == 0 && !std::ferror(out) && ok;
}
