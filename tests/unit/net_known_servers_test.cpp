// Tests of the known_servers file and the trust decision: fingerprints as text, the file's round
// trip, damaged lines (skipped, kept, never trusted), the atomic save, and what each check
// outcome records.
#include "net/known_servers.h"
#include "net/server_trust.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <openssl/x509_vfy.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "test_files.h"

namespace {

vesk_key_fingerprint key(unsigned char seed) {
  vesk_key_fingerprint f;
  for (int i = 0; i < 32; i++)
    f.bytes[i] = (unsigned char)(seed * 31 + i * 7);
  return f;
}

std::string text_of(const vesk_key_fingerprint &f) {
  char t[vesk_fingerprint_text_size];
  vesk_format_fingerprint(f, t);
  return t;
}

class KnownServersFile : public ::testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/known_servers_test_XXXXXX";
    folder = mkdtemp(pattern);
    path = folder + "/known_servers";
  }
  void TearDown() override { (void)system(("rm -rf '" + folder + "'").c_str()); }
  std::vector<std::string> folder_names() const {
    std::vector<std::string> names;
    if (DIR *d = opendir(folder.c_str())) {
      while (dirent *e = readdir(d))
        if (e->d_name[0] != '.' || std::string(e->d_name).size() > 2)
          names.push_back(e->d_name);
      closedir(d);
    }
    return names;
  }
  std::string folder, path;
};

TEST(Fingerprint, TextFormsAndRefusals) {
  vesk_key_fingerprint f = key(3);
  const std::string colons = text_of(f);
  ASSERT_EQ(colons.size(), 95u);
  EXPECT_EQ(colons.substr(0, 9), "5d:64:6b:");
  std::string upper = colons, bare;
  for (char &c : upper)
    c = (char)toupper(c);
  for (char c : colons)
    if (c != ':')
      bare += c;
  struct row {
    std::string text;
    bool ok;
  };
  const row rows[] = {
      {colons, true},
      {upper, true},
      {bare, true},
      {colons.substr(0, 94), false},                // one digit short
      {colons.substr(0, 94) + "g", false},          // not hex
      {colons.substr(0, 2) + "-" + colons.substr(3), false}, // wrong separator
      {bare.substr(0, 63) + ":", false},
      {"", false},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.text);
    vesk_key_fingerprint parsed = key(9);
    EXPECT_EQ(vesk_parse_fingerprint(r.text.data(), r.text.size(), &parsed), r.ok);
    if (r.ok)
      EXPECT_TRUE(parsed == f);
    else
      EXPECT_TRUE(parsed == key(9)) << "a refused text must leave the result alone";
  }
}

TEST(KnownServers, RoundTripKeepsEntriesAndSkipsComments) {
  vesk_known_servers a;
  ASSERT_TRUE(a.set("play.quorveth.net", 3102, key(1), "2026-01-02"));
  ASSERT_TRUE(a.set("127.0.0.1", 4000, key(2), "2025-12-31"));
  // Setting a known server replaces its key and date, not adds a line.
  ASSERT_TRUE(a.set("play.quorveth.net", 3102, key(5), "2026-03-04"));
  std::string text = "\n   \n# a comment the player wrote\n" + a.format();
  vesk_known_servers b;
  b.parse(text.data(), text.size());
  ASSERT_EQ(b.entries.size(), 2u);
  EXPECT_TRUE(b.damaged.empty());
  EXPECT_EQ(b.first_damaged_line, 0);
  const vesk_known_server *e = b.find("play.quorveth.net", 3102);
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->fingerprint == key(5));
  EXPECT_EQ(e->first_seen, "2026-03-04");
  EXPECT_EQ(b.find("127.0.0.1", 4000)->first_seen, "2025-12-31");
  // Host and port both count.
  EXPECT_EQ(b.find("play.quorveth.net", 4000), nullptr);
  EXPECT_EQ(b.find("127.0.0.2", 4000), nullptr);
  EXPECT_EQ(b.format(), a.format());
  EXPECT_TRUE(b.remove("127.0.0.1", 4000));
  EXPECT_FALSE(b.remove("127.0.0.1", 4000));
  EXPECT_EQ(b.entries.size(), 1u);
}

TEST(KnownServers, SetRefusesWhatCouldNotBeReadBack) {
  vesk_known_servers k;
  EXPECT_FALSE(k.set("", 3102, key(1), "2026-01-02"));
  EXPECT_FALSE(k.set("two words", 3102, key(1), "2026-01-02"));
  EXPECT_FALSE(k.set("#host", 3102, key(1), "2026-01-02"));
  EXPECT_FALSE(k.set("host", 0, key(1), "2026-01-02"));
  EXPECT_FALSE(k.set("host", 3102, key(1), "yesterday"));
  EXPECT_TRUE(k.entries.empty());
}

TEST(KnownServers, DamagedLinesAreSkippedKeptAndNeverTrusted) {
  const std::string good = text_of(key(1));
  const std::string other = text_of(key(2));
  struct row {
    const char *why;
    std::string line;
  };
  const row rows[] = {
      {"three words", "localhost 3102 " + good},
      {"five words", "localhost 3102 " + good + " 2026-01-02 extra"},
      {"port zero", "localhost 0 " + good + " 2026-01-02"},
      {"port too big", "localhost 65536 " + good + " 2026-01-02"},
      {"port with a sign", "localhost +3102 " + good + " 2026-01-02"},
      {"short fingerprint", "localhost 3102 " + good.substr(3) + " 2026-01-02"},
      {"no date", "localhost 3102 " + good + " 02.01.2026"},
      {"month 13", "localhost 3102 " + good + " 2026-13-02"},
      {"control byte in host", "local\x01host 3102 " + good + " 2026-01-02"},
      {"too long", "localhost 3102 " + good + " 2026-01-02" + std::string(1000, ' ')},
      // A second line for a known server must not win over the first.
      {"second line", "localhost 3102 " + other + " 2026-01-02"},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.why);
    const bool second = std::string(r.why) == "second line";
    std::string text = "# header\nother.host 1 " + good + " 2026-01-01\n" +
                       (second ? "localhost 3102 " + good + " 2026-01-01\n" : std::string()) + r.line + "\r\n";
    vesk_known_servers k;
    k.parse(text.data(), text.size());
    ASSERT_EQ(k.damaged.size(), 1u);
    EXPECT_EQ(k.first_damaged_line, second ? 4 : 3);
    ASSERT_EQ(k.entries.size(), second ? 2u : 1u);
    const vesk_known_server *stored = k.find("localhost", 3102);
    if (second)
      EXPECT_TRUE(stored->fingerprint == key(1));
    else
      EXPECT_EQ(stored, nullptr);
    // Kept for the next save, so that a hand edit gone wrong can be mended.
    std::string saved = k.format();
    EXPECT_NE(saved.find(r.line.substr(0, 40)), std::string::npos);
    // The key of a damaged line is never trusted: a server showing it is met for the first time.
    if (!second)
      EXPECT_EQ(vesk_decide_trust(false, key(1), k, "localhost", 3102), vesk_trust_first_use);
  }
}

TEST(KnownServers, DecisionTable) {
  vesk_known_servers k;
  k.set("localhost", 3102, key(1), "2026-01-02");
  struct row {
    bool verified;
    unsigned char seed;
    const char *host;
    int port;
    vesk_trust_outcome expected;
  };
  const row rows[] = {
      {true, 2, "localhost", 3102, vesk_trust_authority},   // an authority wins over the record
      {true, 1, "elsewhere", 1, vesk_trust_authority},
      {false, 1, "localhost", 3102, vesk_trust_known},
      {false, 2, "localhost", 3102, vesk_trust_changed},
      {false, 1, "localhost", 3103, vesk_trust_first_use}, // another port is another server
      {false, 1, "LOCALHOST", 3102, vesk_trust_first_use},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(std::string(r.host) + " " + std::to_string(r.seed));
    EXPECT_EQ(vesk_decide_trust(r.verified, key(r.seed), k, r.host, r.port), r.expected);
  }
}

TEST_F(KnownServersFile, SaveReplacesTheFileWholeAndPrivately) {
  write_file(path, "old content\n");
  // What a save killed before its rename left behind goes with the next save.
  write_file(folder + "/.known_servers.Ab12Cd", "half a file");
  vesk_known_servers k;
  k.set("localhost", 3102, key(1), "2026-01-02");
  ASSERT_TRUE(vesk_save_known_servers(path.c_str(), k));
  EXPECT_EQ(read_file(path), k.format());
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Nothing but the file is left in the folder: the temporary file was renamed over it.
  EXPECT_EQ(folder_names(), std::vector<std::string>{"known_servers"});

  vesk_known_servers loaded;
  ASSERT_TRUE(vesk_load_known_servers(path.c_str(), loaded));
  ASSERT_NE(loaded.find("localhost", 3102), nullptr);

  // A save that cannot be renamed into place fails and leaves no temporary file behind.
  const std::string blocked = folder + "/blocked";
  ASSERT_EQ(mkdir(blocked.c_str(), 0700), 0);
  EXPECT_FALSE(vesk_save_known_servers(blocked.c_str(), k));
  std::vector<std::string> names = folder_names();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"blocked", "known_servers"}));
  EXPECT_EQ(read_file(path), k.format());
}

TEST_F(KnownServersFile, MissingFileIsEmptyUnreadableIsNot) {
  vesk_known_servers k;
  EXPECT_TRUE(vesk_load_known_servers(path.c_str(), k));
  EXPECT_TRUE(k.entries.empty());
  // A folder where the file should be cannot be read.
  ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
  EXPECT_FALSE(vesk_load_known_servers(path.c_str(), k));
}

TEST_F(KnownServersFile, CheckRecordsWhatEachOutcomeAsks) {
  const long ok = X509_V_OK, unverified = X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT;
  // First use: recorded with today's date, the player is to be told.
  vesk_trust_report r = vesk_check_server_trust(path.c_str(), "localhost", 3102, unverified, key(1), "2026-01-02");
  EXPECT_EQ(r.outcome, vesk_trust_first_use);
  EXPECT_FALSE(r.had_stored);
  EXPECT_FALSE(r.file_failed);
  const std::string first = read_file(path);
  EXPECT_NE(first.find("localhost 3102 " + text_of(key(1)) + " 2026-01-02\n"), std::string::npos) << first;

  // The same key again: silent, nothing written.
  r = vesk_check_server_trust(path.c_str(), "localhost", 3102, unverified, key(1), "2026-02-03");
  EXPECT_EQ(r.outcome, vesk_trust_known);
  EXPECT_EQ(read_file(path), first);

  // Another key: held, the record stays as it was until the player chooses.
  r = vesk_check_server_trust(path.c_str(), "localhost", 3102, unverified, key(2), "2026-02-03");
  EXPECT_EQ(r.outcome, vesk_trust_changed);
  EXPECT_TRUE(r.had_stored);
  EXPECT_TRUE(r.stored == key(1));
  EXPECT_EQ(r.stored_since, "2026-01-02");
  EXPECT_EQ(read_file(path), first);

  // A chain that verifies replaces the record silently.
  r = vesk_check_server_trust(path.c_str(), "localhost", 3102, ok, key(3), "2026-02-03");
  EXPECT_EQ(r.outcome, vesk_trust_authority);
  EXPECT_NE(read_file(path).find("localhost 3102 " + text_of(key(3)) + " 2026-02-03\n"), std::string::npos);
  EXPECT_EQ(read_file(path).find(text_of(key(1))), std::string::npos);

  // Trusting a new key, and forgetting it.
  EXPECT_TRUE(vesk_record_server_key(path.c_str(), "localhost", 3102, key(4), "2026-03-04"));
  vesk_known_servers k;
  ASSERT_TRUE(vesk_load_known_servers(path.c_str(), k));
  EXPECT_TRUE(k.find("localhost", 3102)->fingerprint == key(4));
  EXPECT_EQ(vesk_forget_server_key(path.c_str(), "localhost", 3102), 1);
  EXPECT_EQ(vesk_forget_server_key(path.c_str(), "localhost", 3102), 0);
  r = vesk_check_server_trust(path.c_str(), "localhost", 3102, unverified, key(4), "2026-03-05");
  EXPECT_EQ(r.outcome, vesk_trust_first_use);
}

TEST_F(KnownServersFile, CheckReportsDamagedLinesAndNeverSavesOverAnUnreadableFile) {
  write_file(path, "localhost 3102 " + text_of(key(1)) + "\n# fine\nbroken\n");
  vesk_trust_report r =
      vesk_check_server_trust(path.c_str(), "localhost", 3102, X509_V_ERR_HOSTNAME_MISMATCH, key(1), "2026-01-02");
  EXPECT_EQ(r.outcome, vesk_trust_first_use);
  EXPECT_EQ(r.damaged_lines, 2);
  EXPECT_EQ(r.first_damaged_line, 1);
  // Recorded beside the damaged lines, which stay.
  const std::string after = read_file(path);
  EXPECT_NE(after.find("\nbroken\n"), std::string::npos);
  EXPECT_NE(after.find("localhost 3102 " + text_of(key(1)) + " 2026-01-02\n"), std::string::npos);

  const std::string unreadable = folder + "/folder";
  ASSERT_EQ(mkdir(unreadable.c_str(), 0700), 0);
  r = vesk_check_server_trust(unreadable.c_str(), "localhost", 3102, X509_V_ERR_HOSTNAME_MISMATCH, key(1),
                              "2026-01-02");
  EXPECT_EQ(r.outcome, vesk_trust_first_use);
  EXPECT_TRUE(r.file_failed);
}

} // namespace
