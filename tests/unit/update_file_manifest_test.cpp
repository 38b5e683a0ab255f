// Tests of the manifest line format, the unsafe and reserved name checks, the local manifest's load
// and save (through a temporary file), the exclude list and the bounded remote manifest reader,
// which keeps only entries the local manifest can read back.
#include "update/file_manifest.h"
#include "update/filesystem_updater.h"
#include "support/config_directory.h"
#include "gzip_helper.h"
#include "log_fixture.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zlib.h>

namespace {

// A 40-character lowercase hex hash that every parser check accepts. The cases below expect at
// least ten characters, with the first ten lowercase hex digits; anything after the tenth is not
// checked.
const char *const H = "0123456789abcdef0123456789abcdef01234567";

// The parser returns 1 for an entry, 0 for a blank or comment line, and -1 for a syntax error. A
// syntax error is logged with the given source label and the whole line. Leading blanks and tabs
// are skipped, a sign on the size is accepted, and trailing blanks stay in the name. A size past
// the int range, such as 99999999999, is refused.
TEST(FileManifest, LinesAreReadOrRefused) {
  struct {
    std::string line;
    int result;
    const char *hash, *name;
    int size;
    const char *error; // the syntax message, null when none
  } cases[] = {
      {std::string(H) + "        123 demo/door.ogg", 1, H, "demo/door.ogg", 123, nullptr},
      {std::string("\t  ") + H + " +7 a name with  blanks ", 1, H, "a name with  blanks ", 7, nullptr},
      {"0123456789 -3 x", 1, "0123456789", "x", -3, nullptr},
      {"0123456789zz 5 x", 1, "0123456789zz", "x", 5, nullptr},
      {"", 0, "", "", 0, nullptr},
      {"   # comment", 0, "", "", 0, nullptr},
      {"012345678 5 x", -1, "", "", 0, "bad or missing hash field"},
      {"0123ABCDEF456789 5 x", -1, "", "", 0, "bad or missing hash field"},
      {std::string(H) + " 12x x", -1, "", "", 0, "bad or missing file size"},
      {std::string(H) + " 99999999999 x", -1, "", "", 0, "bad or missing file size"},
      {std::string(H), -1, "", "", 0, "bad or missing file size"},
      {std::string(H) + " 12   ", -1, "", "", 0, "missing file name"},
  };
  for (const auto &c : cases) {
    // A fresh log for each case, so the "no syntax error" check sees only this line's messages.
    scoped_debug_log log;
    ruq_manifest_entry e;
    EXPECT_EQ(ruq_parse_manifest_line(c.line.c_str(), "downloaded data", e), c.result) << c.line;
    // The entry's fields are checked only when the parse succeeds; after 0 or -1 their contents
    // are not compared.
    if (c.result == 1) {
      EXPECT_EQ(e.hash, c.hash);
      EXPECT_EQ(e.name, c.name);
      EXPECT_EQ(e.size, c.size);
    }
    if (c.error) {
      EXPECT_TRUE(log.contains(std::string("Syntax error in downloaded data - ") + c.error + " for line:\n" + c.line))
          << log.text();
    } else {
      EXPECT_FALSE(log.contains("Syntax error")) << c.line;
    }
  }
}

// Following these cases, a name must stay inside the pack folder. Any "." or ".." component is
// refused, as are a leading slash, backslashes, empty components (a double or trailing slash),
// control characters and carriage returns. Dots inside a component, as in "c..d" or "..x", and a
// leading dot are allowed.
TEST(FileManifest, NamesThatLeaveTheFolderAreUnsafe) {
  struct {
    const char *name;
    bool safe;
  } cases[] = {
      {"door.ogg", true},          {"demo/door.ogg", true},     {"a b/c..d.ogg", true},   {"..x/y", true},
      {"../escape.ogg", false},    {"demo/../../x", false},     {"demo/..", false},       {"/etc/passwd", false},
      {"demo\\..\\x.ogg", false},  {"demo//door.ogg", false},   {"demo/", false},         {"", false},
      {"demo/do\x01or.ogg", false}, {"door.ogg\r", false},      {"..", false},
      // Another spelling of a name would slip past the reserved names.
      {"./download.lck", false},   {"demo/./door.ogg", false},  {"demo/.", false},       {".", false},
      {".hidden.ogg", true},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ruq_is_safe_relative_name(c.name), c.safe) << c.name;
}

// A list entry ending in "/" reserves a top-level folder, both its bare name and everything below
// it. Other entries must match the whole name, so "download.lck2" and "demo/download.lck" are not
// reserved.
TEST(FileManifest, ReservedNamesAndFolders) {
  const std::vector<std::string> reserved = {"download.lck", "update_manifest.lst", "tmp/", "custom/"};
  struct {
    const char *name;
    bool reserved;
  } cases[] = {
      {"download.lck", true},     {"update_manifest.lst", true}, {"tmp", true},
      {"tmp/update.tmp", true},   {"tmp/a/b.ogg", true},         {"custom", true},
      {"custom/door.ogg", true},  {"download.lck2", false},      {"demo/download.lck", false},
      {"tmpfile.ogg", false},     {"customs/door.ogg", false},   {"demo/custom/door.ogg", false},
      {"door.ogg", false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ruq_is_reserved_name(c.name, reserved), c.reserved) << c.name;
  // An empty list reserves nothing.
  EXPECT_FALSE(ruq_is_reserved_name("door.ogg", {}));
}

struct temp_dir {
  std::string path;
  temp_dir() {
    // mkdtemp rewrites the XXXXXX in this writable array in place.
    char pattern[] = "/tmp/quorveth-manifest-XXXXXX";
    path = mkdtemp(pattern);
  }
  ~temp_dir() {
    // Write permission is restored first, so the folder is removed even if a test left parts of it
    // read-only. A failed removal is ignored.
    std::string rm = "chmod -R u+w " + path + "; rm -rf " + path;
    if (system(rm.c_str()) != 0) {
    }
  }
};

TEST(FileManifest, SavedManifestReadsBackAndReplacesTheOldFileWhole) {
  scoped_debug_log log;
  temp_dir dir;
  std::string path = dir.path + "/update_manifest.lst";
  ruq_file_manifest m;
  m.set("b/two.ogg", H, 20);
  m.set("one with blanks.ogg", "0123456789ab", 1); // a short hash is still written
  // Entries are written last-set first. The fields are the hash, a space, the size right-aligned
  // in ten columns, a space and the name.
  ASSERT_EQ(m.save_file(path.c_str()), 1);
  EXPECT_TRUE(log.contains("Error in ruq_file_manifest::save_file(), file 'one with blanks.ogg' had short hash len of "
                           "12.\n"));
  EXPECT_EQ(read_file(path), "# This is an automatically generated file - do not modify\n"
                             "# It contains a list of the files currently managed by the\n"
                             "# updater.  Changing or deleting it may cause your next\n"
                             "# update to download far more things than it needs.\n"
                             "\n"
                             "0123456789ab          1 one with blanks.ogg\n" +
                                 std::string(H) + "         20 b/two.ogg\n");
  // No ".tmp" file is left behind: the save writes path.tmp and then moves it over path.
  EXPECT_FALSE(vesk_is_regular_file((path + ".tmp").c_str()));

  ruq_file_manifest back;
  ASSERT_EQ(back.load_file(path.c_str()), 1);
  ASSERT_EQ(back.count(), 2);
  EXPECT_EQ(back.find("one with blanks.ogg")->hash, "0123456789ab");
  EXPECT_EQ(back.find("b/two.ogg")->size, 20);

  // When the new file cannot be written, the old one stays as it was.
  std::string before = read_file(path);
  // A folder at path.tmp makes opening the new file fail, so the save returns 0 and the old
  // manifest keeps every byte.
  ASSERT_EQ(mkdir((path + ".tmp").c_str(), 0700), 0); // even root cannot open a folder for writing
  m.set("c.ogg", H, 3);
  EXPECT_EQ(m.save_file(path.c_str()), 0);
  EXPECT_TRUE(log.contains("Error in ruq_file_manifest::save_file() - unable to save file '" + path + "'."));
  EXPECT_EQ(read_file(path), before);
}

TEST(FileManifest, SyntaxErrorKeepsTheEntriesBeforeIt) {
  scoped_debug_log log;
  temp_dir dir;
  std::string path = dir.path + "/m.lst";
  // Lines end at CR or LF, so CRLF lines parse too.
  write_file(path, std::string("# c\r\n\r\n") + H + " 1 a\r\n" + H + " 2 b\n" + "xyz 3 c\n" + H + " 4 d\n");
  ruq_file_manifest m;
  // Loading stops at the first syntax error and returns 0. Entries read before it (a, b) stay; d,
  // after the bad line, is never read.
  EXPECT_EQ(m.load_file(path.c_str()), 0);
  EXPECT_EQ(m.count(), 2);
  EXPECT_NE(m.find("a"), nullptr);
  EXPECT_EQ(m.find("d"), nullptr);
  EXPECT_TRUE(log.contains("Syntax error in file manifest - bad or missing hash field for line:\nxyz 3 c"));
  // A missing file also returns 0.
  EXPECT_EQ(m.load_file((dir.path + "/absent").c_str()), 0);
}

TEST(FileManifest, ExcludeListSkipsCommentsAndLeadingBlanks) {
  temp_dir dir;
  std::string path = dir.path + "/update_exclude.lst";
  write_file(path, "# not me\n\n  demo/door.ogg\n\tbig one.ogg  \n");
  ruq_exclude_list x;
  ASSERT_EQ(x.load_file(path.c_str()), 1);
  // Leading blanks and tabs are stripped but trailing ones stay; comments and blank lines are
  // skipped.
  EXPECT_EQ(x.names, (std::vector<std::string>{"demo/door.ogg", "big one.ogg  "}));
  EXPECT_TRUE(x.contains("demo/door.ogg"));
  EXPECT_FALSE(x.contains("# not me"));
  EXPECT_EQ(x.load_file((dir.path + "/absent").c_str()), 0);
  // After the failed load the list is empty, although the earlier load had filled it with two
  // names.
  EXPECT_EQ(x.count(), 0);
}

// Feeds the data in pieces of the given size, with a shorter last piece. For example, 10 bytes
// with piece 4 go in as 4, 4 and 2. The first feed that returns 0 ends the read without calling
// finish; otherwise finish gives the result.
int read_remote(const std::string &data, ruq_remote_manifest_reader &reader, size_t piece) {
  for (size_t i = 0; i < data.size(); i += piece)
    if (!reader.feed(data.data() + i, (int)std::min(piece, data.size() - i)))
      return 0;
  return reader.finish();
}

TEST(RemoteManifest, InflatesInPiecesAndParsesTheLastLineWithoutNewline) {
  std::string text = std::string("# comment\n") + H + "  10 a\n" + H + " 20 b c";
  // Piece sizes of 1 and 7 split the gzip stream at arbitrary points, the header included. The
  // last line has no newline, so finish must parse it.
  for (size_t piece : {1, 7, 4096}) {
    ruq_remote_manifest_reader reader;
    ASSERT_EQ(read_remote(gzip_text(text), reader, piece), 1);
    ASSERT_EQ(reader.entries.size(), 2u);
    EXPECT_EQ(reader.entries[0].name, "a");
    EXPECT_EQ(reader.entries[1].name, "b c");
    EXPECT_EQ(reader.entries[1].size, 20);
  }
}

// The local manifest reads lines of up to 1023 bytes ending at a carriage return or newline; an
// entry it could not read back would spoil every entry after it there.
TEST(RemoteManifest, EntriesTheLocalManifestCannotReadBackAreRefused) {
  scoped_debug_log log;
  std::string hex_1100;
  for (int i = 0; i < 110; i++)
    hex_1100 += "0123456789";
  struct {
    const char *name;
    std::string line;
    bool kept;
  } cases[] = {
      {"longest line that reads back (1022 bytes)", std::string(H) + " 1 " + std::string(970, 'n'), true},
      {"one byte longer", std::string(H) + " 1 " + std::string(971, 'n'), false},
      {"a hash of 1100 characters", hex_1100 + " 1 x.ogg", false},
      {"a carriage return in the hash", "0123456789\rabcdef 1 x.ogg", false},
      {"a carriage return ending the name", std::string(H) + " 1 x.ogg\r", false},
      {"a hash with letters past its tenth character", "0123456789zz 1 x.ogg", true},
  };
  temp_dir dir;
  for (const auto &c : cases) {
    scoped_debug_log one;
    // The case line sits between two good entries, so a refusal must drop only that line and keep
    // reading through last.ogg.
    std::string text = std::string(H) + " 1 first.ogg\n" + c.line + "\n" + H + " 1 last.ogg\n";
    ruq_remote_manifest_reader reader;
    ASSERT_EQ(read_remote(gzip_text(text), reader, 4096), 1) << c.name;
    ASSERT_EQ(reader.entries.size(), c.kept ? 3u : 2u) << c.name;
    EXPECT_EQ(reader.entries.back().name, "last.ogg") << c.name;
    EXPECT_EQ(one.contains("refusing an entry the local manifest could not read back:\n" + c.line), !c.kept)
        << c.name << "\n" << one.text();
    // Whatever was kept comes back whole from a saved local manifest.
    ruq_file_manifest m;
    for (const ruq_manifest_entry &e : reader.entries)
      m.set(e.name, e.hash, e.size);
    std::string path = dir.path + "/m.lst";
    ASSERT_EQ(m.save_file(path.c_str()), 1);
    ruq_file_manifest back;
    // Returning 1 shows that no saved line stopped the load.
    EXPECT_EQ(back.load_file(path.c_str()), 1) << c.name;
    for (const ruq_manifest_entry &e : reader.entries) {
      ruq_manifest_entry *b = back.find(e.name);
      ASSERT_NE(b, nullptr) << c.name;
      EXPECT_EQ(b->hash, e.hash) << c.name;
    }
  }
}

TEST(RemoteManifest, BadDataAndPassedBoundsGiveNoEntries) {
  scoped_debug_log log;
  std::string many;
  // The loop runs to max_entries inclusive, making one line more than the bound.
  for (int i = 0; i <= ruq_remote_manifest_reader::max_entries; i++)
    many += std::string(H) + " 1 f" + std::to_string(i) + "\n";
  // Repeated '#' compresses to very little but inflates past the limit.
  std::string bomb(ruq_remote_manifest_reader::max_inflated_bytes + 100, '#');
  struct {
    const char *name;
    std::string data;
    const char *message;
  } cases[] = {
      {"not gzip", "plain text, not compressed\n", "ZLip inflate failed?"},
      {"cut gzip", gzip_text(std::string(H) + " 1 a\n").substr(0, 20), nullptr},
      {"syntax error", gzip_text(std::string(H) + " 1 a\nbad line\n"), "Syntax error in downloaded data"},
      {"too many entries", gzip_text(many), "more than 100000 entries."},
      {"inflates too far", gzip_text(bomb), "inflated data passed 33554432 bytes."},
  };
  for (const auto &c : cases) {
    ruq_remote_manifest_reader reader;
    // Each failure returns 0 and leaves no entries, even when good lines came before it, as in the
    // syntax error case.
    EXPECT_EQ(read_remote(c.data, reader, 65536), 0) << c.name;
    EXPECT_TRUE(reader.entries.empty()) << c.name;
    if (c.message) {
      EXPECT_TRUE(log.contains(c.message)) << c.name;
    }
  }
  ruq_remote_manifest_reader empty;
  // An empty gzip stream is valid: the result is 1 and no entries.
  EXPECT_EQ(read_remote(gzip_text(""), empty, 10), 1);
  EXPECT_TRUE(empty.entries.empty());
}

} // namespace
