// The client's own commands as data and their matcher: the "//" command table and the words that
// work while offline.
#include "net/client_commands.h"

#include "support/words.h"

#include <cstdio>

namespace {

// A minimum of 0 asks word_equal for the whole word. Any other minimum leaves the judgement to
// word_abbrev, and only a positive result from it counts as a match.
bool word_matches(const char *text, const char *name, int minimum) {
  if (minimum == 0)
    return word_equal(text, name);
  return word_abbrev(text, name, minimum) > 0;
}

} // namespace

// Row order settles which row wins, because the matcher returns the first row that matches.
// "//quit" and "//exit" both give vesk_cmd_quit, and "//chanclear" and "//cclear" both give
// vesk_cmd_chanclear. "qvping" has no "//" and needs its whole word.
const vesk_command_row vesk_client_command_table[] = {
    {"//commands", 3, vesk_cmd_commands},
    {"//help", 3, vesk_cmd_help},
    {"//version", 3, vesk_cmd_version},
    {"//break", 3, vesk_cmd_break},
    {"//history", 3, vesk_cmd_history},
    {"//quit", 6, vesk_cmd_quit},
    {"//exit", 6, vesk_cmd_quit},
    {"//disconnect", 6, vesk_cmd_disconnect},
    {"//clear", 4, vesk_cmd_clear},
    {"//chanclear", 4, vesk_cmd_chanclear},
    {"//cclear", 4, vesk_cmd_chanclear},
    {"qvping", 0, vesk_cmd_ping},
    {"//ping", 3, vesk_cmd_ping},
    {"//echo", 3, vesk_cmd_echo},
    {"//debuglevel", 5, vesk_cmd_debuglevel},
    {"//debugfilename", 8, vesk_cmd_debugfilename},
    {"//debugfill", 0, vesk_cmd_debugfill},
    {"//icons", 0, vesk_cmd_icons},
    {"//soundtest", 0, vesk_cmd_soundtest},
    {"//certificate", 4, vesk_cmd_certificate},
};
// The count comes from the array's size, so a new row needs no other change.
const int vesk_client_command_count = (int)(sizeof vesk_client_command_table / sizeof vesk_client_command_table[0]);

const vesk_offline_row vesk_offline_word_table[] = {
    {"connect", 1, vesk_offline_connect}, {"restart", 2, vesk_offline_connect}, {"start", 2, vesk_offline_connect},
    {"login", 4, vesk_offline_connect},   {"quit", 3, vesk_offline_quit},       {"exit", 2, vesk_offline_quit},
};
const int vesk_offline_word_count = (int)(sizeof vesk_offline_word_table / sizeof vesk_offline_word_table[0]);

vesk_command_match vesk_match_client_command(const char *text, bool playing) {
  vesk_command_match match{vesk_cmd_none, nullptr};
  if (!text)
    return match;
  for (int i = 0; i < vesk_client_command_count; i++) {
    const vesk_command_row &row = vesk_client_command_table[i];
    // While not playing, both ping rows are skipped. "qvping" or "//ping" then matches nothing
    // further down and comes back as vesk_cmd_none.
    if (row.command == vesk_cmd_ping && !playing)
      continue;
    if (word_matches(text, row.name, row.minimum)) {
      match.command = row.command;
      // The argument comes from next_arg on the whole text, not from a copy, so it points into the
      // caller's string.
      match.argument = next_arg(text);
      return match;
    }
  }
  return match;
}

vesk_offline_match vesk_match_offline_word(const char *text) {
  // Null text, or text that matches no row, gives vesk_offline_ignore with port 0.
  vesk_offline_match match{vesk_offline_ignore, 0};
  if (!text)
    return match;
  for (int i = 0; i < vesk_offline_word_count; i++) {
    const vesk_offline_row &row = vesk_offline_word_table[i];
    if (!word_matches(text, row.name, row.minimum))
      continue;
    match.action = row.action;
    // Only connect rows read a port. If there is no second word, or parse_int refuses it, the port
    // stays 0.
    if (row.action == vesk_offline_connect) {
      int port = 0;
      const char *second = next_arg(text);
      if (second && parse_int(second, &port))
        match.port = port;
    }
    return match;
  }
  return match;
}
