// --help and --version: which argument lists ask for them, and that their answers are printed whole
// (and a failed write is not reported as success).
#include "app/command_line.h"
#include "net/connection.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct option_case {
  std::vector<const char *> args; // after the program name
  int expected;
};

// Prepends a program name so the list reads like a real argv: {"--help"} becomes argc 2 with
// "quorveth" at argv[0].
int find(const std::vector<const char *> &args) {
  std::vector<const char *> argv{"quorveth"};
  argv.insert(argv.end(), args.begin(), args.end());
  return vesk_find_early_option((int)argv.size(), argv.data());
}

TEST(EarlyOption, FindsHelpAndVersionButLeavesLauncherArgumentsAlone) {
  // Per this table, shortened long options count ("--vers", "--h"), the first one found wins, and
  // single-dash, uppercase or longer words are not matches.
  const option_case cases[] = {
      {{}, vesk_early_none},
      {{"--help"}, vesk_early_help},
      {{"--version"}, vesk_early_version},
      {{"--vers"}, vesk_early_version},
      {{"--h"}, vesk_early_help},
      {{"-l", "2.5", "--version"}, vesk_early_version},
      {{"--version", "--help"}, vesk_early_version},
      {{"-n", "--help"}, vesk_early_help},
      // The word after -l is the launcher's version, whatever it looks like.
      {{"-l", "--help"}, vesk_early_none},
      {{"-L", "--version"}, vesk_early_none},
      {{"-l"}, vesk_early_none},
      {{"--", "--help"}, vesk_early_none},
      {{"--"}, vesk_early_none},
      {{"-h"}, vesk_early_none},
      {{"--helpme"}, vesk_early_none},
      {{"--versions"}, vesk_early_none},
      {{"--HELP"}, vesk_early_none},
      {{"help"}, vesk_early_none},
      {{"-v"}, vesk_early_none},
      {{"--geometry=80x24"}, vesk_early_none},
  };
  for (const option_case &c : cases) {
    std::string shown;
    for (const char *a : c.args)
      shown += std::string(a) + " ";
    // The joined arguments go in the failure message, so a failing row can be told apart.
    EXPECT_EQ(find(c.args), c.expected) << "arguments: " << shown;
  }
}

// Captures what the print call writes by sending it to a temporary file and reading that back byte
// by byte. If the file cannot be made, *result is left untouched.
std::string printed(int option, int *result) {
  FILE *f = std::tmpfile();
  if (!f)
    return "tmpfile failed";
  *result = vesk_print_early_option(option, f);
  std::string text;
  // Writing leaves the position at the end, so it must be rewound before reading.
  std::rewind(f);
  int ch;
  while ((ch = std::fgetc(f)) != EOF)
    text += (char)ch;
  std::fclose(f);
  return text;
}

TEST(EarlyOption, PrintsVersionAndHelpInGnuForm) {
  int result = 0;
  EXPECT_EQ(printed(vesk_early_version, &result), std::string("quorveth ") + vesk_client_version + "\n");
  // A return of 1 means the text was written; the no-option case below returns 0 and prints
  // nothing.
  EXPECT_EQ(result, 1);

  std::string help = printed(vesk_early_help, &result);
  EXPECT_EQ(result, 1);
  // rfind from position 0 only matches at the start, so this checks the help begins with the usage
  // line.
  EXPECT_EQ(help.rfind("Usage: quorveth [OPTION]...\n", 0), 0u) << help;
  for (const char *needle : {"-l VERSION", "-n ", "--help", "--version", "QUORVETH_SERVER", "QUORVETH_WEB_SERVER",
                             "HOME"})
    EXPECT_NE(help.find(needle), std::string::npos) << needle;

  EXPECT_EQ(printed(vesk_early_none, &result), "");
  EXPECT_EQ(result, 0);
}

TEST(EarlyOption, AFailedWriteIsAFailure) {
  // Every write to /dev/full fails, so both print calls must report 0 even though their text is
  // non-empty.
  FILE *full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(vesk_print_early_option(vesk_early_help, full), 0);
  EXPECT_EQ(vesk_print_early_option(vesk_early_version, full), 0);
  std::fclose(full);
}

} // namespace
