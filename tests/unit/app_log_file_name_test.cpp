// Tests of the name File / Save Logfile suggests: name, local date and extension, and what a
// server-given name may not bring into a file name.
#include "app/log_file_name.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(SuggestedLogName, NameDateAndExtension) {
  // The date is the player's own: a zone where 23:30 UTC is already the next day.
  setenv("TZ", "Pacific/Kiritimati", 1);
  tzset();
  const std::time_t when = 1796081400; // 2026-11-30 23:30 UTC
  struct row {
    const char *character;
    bool plain_text;
    const char *name;
  } rows[] = {
      {"Aldric", false, "Aldric-2026-12-01.html"},
      {"Aldric", true, "Aldric-2026-12-01.txt"},
      {"", false, "quorveth-2026-12-01.html"},
      {nullptr, true, "quorveth-2026-12-01.txt"},
      {"../../etc/passwd", true, "etcpasswd-2026-12-01.txt"},
      {"Sir Bob/\\:*?", false, "SirBob-2026-12-01.html"},
      {"caf\xe9_2-b", false, "caf_2-b-2026-12-01.html"},
      {"///", false, "quorveth-2026-12-01.html"},
  };
  for (const row &r : rows) {
    vesk_fixed_text name;
    vesk_suggested_log_name(r.character, when, r.plain_text, name);
    EXPECT_STREQ(name.c_str(), r.name) << (r.character ? r.character : "(null)");
  }
  vesk_fixed_text name;
  vesk_suggested_log_name(std::string(5000, 'x').c_str(), when, false, name);
  EXPECT_EQ(std::string(name.c_str()), std::string(60, 'x') + "-2026-12-01.html") << "a long name is cut";
  unsetenv("TZ");
  tzset();
}

// Picking the other format changes the extension of a name that has one of the two, and leaves
// any other name as the player typed it.
TEST(SuggestedLogName, ExtensionFollowsTheFormat) {
  struct row {
    const char *current;
    bool plain_text;
    const char *name;
    bool changed;
  } rows[] = {
      {"Aldric-2026-12-01.html", true, "Aldric-2026-12-01.txt", true},
      {"Aldric-2026-12-01.txt", false, "Aldric-2026-12-01.html", true},
      {"Aldric-2026-12-01.html", false, "Aldric-2026-12-01.html", false},
      {"journal.HTML", true, "journal.txt", true},
      {"journal.TXT", true, "journal.TXT", false},
      {"journal", true, "journal", false},
      {"notes.log", false, "notes.log", false},
      {".txt", false, ".txt", false},
      {"", true, "", false},
      {nullptr, true, "", false},
      {"caf\xc3\xa9.txt", false, "caf\xc3\xa9.html", true},
  };
  for (const row &r : rows) {
    vesk_fixed_text name;
    EXPECT_EQ(vesk_log_name_for_format(r.current, r.plain_text, name), r.changed) << (r.current ? r.current : "(null)");
    EXPECT_STREQ(name.c_str(), r.name);
  }
}

} // namespace
