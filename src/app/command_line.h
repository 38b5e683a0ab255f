// The options answered before start-up (--help, --version) and their texts; every other argument
// is left to the start-up's own reading of the command line.
#pragma once

#include <cstdio>

enum vesk_early_option { vesk_early_none = 0, vesk_early_help = 1, vesk_early_version = 2 };

// The first of --help or --version (or an unambiguous abbreviation such as --vers) among the
// arguments; the word after "-l" is a launcher version and "--" ends the options.
int vesk_find_early_option(int argc, const char *const *argv);

// Prints the text that answers the option to out; 1 on success, 0 when writing failed.
int vesk_print_early_option(int option, FILE *out);
