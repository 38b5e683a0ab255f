// Tests of what the player reads about the server's identity: "//certificate" connected and
// offline, its "forget", the first-connection notice and the changed-key warning.
#include "app/server_identity_text.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "test_files.h"

namespace {

// Builds a 32-byte fingerprint whose bytes count up from seed, so seed 7 gives 7, 8, 9 and so on
// up to 38. Each seed gives a different key, and the tests tell keys apart by searching for their
// formatted text.
vesk_key_fingerprint key(unsigned char seed) {
  vesk_key_fingerprint f;
  for (int i = 0; i < 32; i++)
    f.bytes[i] = (unsigned char)(seed + i);
  return f;
}

// Formats a fingerprint with the library's own formatter. The output can then be searched for
// exactly the text a player would read, so the tests do not depend on the text layout.
std::string text_of(const vesk_key_fingerprint &f) {
  char t[vesk_fingerprint_text_size];
  vesk_format_fingerprint(f, t);
  return t;
}

// Each test gets a new temporary folder, with the certificate context pointed at a known_servers
// file inside it for port 4000. The file itself does not exist until a test saves one.
class ServerIdentityText : public ::testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/identity_text_test_XXXXXX";
    folder = mkdtemp(pattern);
    path = folder + "/known_servers";
    context.host = "game.example";
    context.port = 4000;
    // The context holds only a pointer into path's characters, so path must stay a member and live
    // as long as the context.
    context.known_servers_path = path.c_str();
  }
  void TearDown() override { (void)system(("rm -rf '" + folder + "'").c_str()); }
  // Runs the certificate command with the given argument, where nullptr means the player typed
  // nothing after it, and returns the text it produced.
  std::string run(const char *argument) {
    vesk_fixed_text out;
    vesk_certificate_command(context, argument, out);
    return out.c_str();
  }
  std::string folder, path;
  vesk_certificate_context context;
};

TEST_F(ServerIdentityText, ConnectedShowsTheKeyAndHowItIsTrusted) {
  vesk_trust_report report;
  report.host = "game.example";
  report.port = 4000;
  report.fingerprint = key(7);
  context.connected = true;
  context.report = &report;
  struct row {
    vesk_trust_outcome outcome;
    const char *says;
    const char *never;
  };
  // An authority outcome must never read as first use. First-use and known outcomes both read as
  // known by first use, and never as verified.
  const row rows[] = {
      {vesk_trust_authority, "verified by a certificate authority", "first use"},
      {vesk_trust_first_use, "known by first use", "verified by"},
      {vesk_trust_known, "known by first use", "verified by"},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.says);
    report.outcome = r.outcome;
    std::string t = run(nullptr);
    EXPECT_NE(t.find("game.example:4000"), std::string::npos) << t;
    EXPECT_NE(t.find(text_of(key(7))), std::string::npos) << t;
    EXPECT_NE(t.find(r.says), std::string::npos) << t;
    EXPECT_EQ(t.find(r.never), std::string::npos) << t;
  }
}

// Two ports of the same host are stored, and only the fingerprint stored for the context's port
// (key(3)) may be shown.
TEST_F(ServerIdentityText, OfflineShowsTheStoredKeyAndForgetRemovesIt) {
  EXPECT_NE(run(nullptr).find("No key is stored for game.example:4000"), std::string::npos);
  vesk_known_servers k;
  k.set("game.example", 4000, key(3), "2026-05-06");
  k.set("game.example", 4001, key(4), "2026-05-06");
  ASSERT_TRUE(vesk_save_known_servers(path.c_str(), k));
  std::string t = run(nullptr);
  EXPECT_NE(t.find("first seen 2026-05-06"), std::string::npos) << t;
  EXPECT_NE(t.find(text_of(key(3))), std::string::npos) << t;
  EXPECT_EQ(t.find(text_of(key(4))), std::string::npos) << t;

  // Anything else after the command only explains it: nothing is removed.
  EXPECT_NE(run("remove").find("'//certificate forget'"), std::string::npos);
  // The argument matches "forget" regardless of case, so "FORGET" removes the key. The plain
  // "forget" after it then finds nothing left to remove.
  EXPECT_NE(run("FORGET").find("is forgotten"), std::string::npos);
  EXPECT_NE(run("forget").find("No key is stored for game.example:4000"), std::string::npos);
  vesk_known_servers after;
  ASSERT_TRUE(vesk_load_known_servers(path.c_str(), after));
  // Forgetting removes only the entry for the context's own host and port, as the 4001 entry
  // shows.
  EXPECT_EQ(after.find("game.example", 4000), nullptr);
  EXPECT_NE(after.find("game.example", 4001), nullptr) << "another port's key must stay";
}

TEST_F(ServerIdentityText, NoticesAndWarning) {
  vesk_trust_report report;
  report.host = "game.example";
  report.port = 4000;
  report.fingerprint = key(9);
  vesk_fixed_text out;
  // The outcomes that go on silently say nothing.
  for (vesk_trust_outcome silent : {vesk_trust_authority, vesk_trust_known}) {
    report.outcome = silent;
    vesk_trust_notice(report, path.c_str(), out);
    // The same buffer is reused across outcomes, and each silent call must leave it empty.
    EXPECT_EQ(out.length, 0);
  }
  report.outcome = vesk_trust_first_use;
  vesk_trust_notice(report, path.c_str(), out);
  std::string t = out.c_str();
  EXPECT_NE(t.find("first connection to game.example:4000"), std::string::npos) << t;
  EXPECT_NE(t.find(text_of(key(9))), std::string::npos) << t;

  report.outcome = vesk_trust_changed;
  report.stored = key(1);
  report.stored_since = "2026-01-02";
  // The buffer is cleared by hand here, because the changed-key message is checked on its own.
  out.clear();
  vesk_identity_changed_message(report, out);
  t = out.c_str();
  size_t stored = t.find(text_of(key(1))), fresh = t.find(text_of(key(9)));
  ASSERT_NE(stored, std::string::npos) << t;
  ASSERT_NE(fresh, std::string::npos) << t;
  // The warning gives the stored fingerprint (key(1)) before the newly presented one (key(9)).
  EXPECT_LT(stored, fresh) << "the stored fingerprint comes first";
  EXPECT_NE(t.find("may be listening"), std::string::npos) << t;

  out.clear();
  report.damaged_lines = 2;
  report.first_damaged_line = 5;
  vesk_damaged_known_servers_notice(report, path.c_str(), out);
  EXPECT_NE(std::string(out.c_str()).find("2 lines of '" + path + "' could not be read (the first is line 5)"),
            std::string::npos)
      << out.c_str();
}

} // namespace
