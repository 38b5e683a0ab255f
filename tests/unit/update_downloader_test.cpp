// Tests of the downloader against real servers on 127.0.0.1: nginx for Content-Length bodies
// (closing or keeping the connection alive), the demo web server for chunked and close-delimited
// bodies, for connections it never closes and for servers that misbehave or stall; and a disk
// that fills up.
#include "update/http_downloader.h"
#include "log_fixture.h"
#include "test_files.h"
#include "web_server_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

std::string payload(int n) {
  std::string s((size_t)n, 0);
  for (int i = 0; i < n; i++)
    s[(size_t)i] = (char)((i * 131 + i / 251) & 0xff);
  return s;
}

struct pack_files {
  scratch_dir dir;
  std::string pack, body = payload(100000);
  pack_files() {
    pack = dir.path + "/soundpack";
    mkdir(pack.c_str(), 0700);
    write_file(pack + "/file.ogg", body);
    write_file(pack + "/empty.ogg", "");
  }
};

int fetch(int port, const std::string &path, const std::string &destination, int64_t max_body = -1,
          int stall_ms = vesk_http_downloader::no_progress_ms) {
  vesk_http_downloader d;
  d.max_body_bytes = max_body;
  d.stall_ms = stall_ms;
  if (!d.set_connection("127.0.0.1", port, 0))
    return -2;
  return d.download("127.0.0.1", path.c_str(), destination.c_str());
}

bool exists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

TEST(Downloader, NginxContentLengthBodies) {
  scoped_debug_log log;
  pack_files files;
  // Closing after each response, and nginx's own keep-alive of 75 s.
  for (int keepalive : {0, -1}) {
    nginx_server nginx(files.dir.path, keepalive);
    ASSERT_TRUE(port_accepts(nginx.port));
    std::string out = files.dir.path + "/out.ogg";
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(fetch(nginx.port, "/soundpack/file.ogg", out), 1) << keepalive;
    EXPECT_EQ(read_file(out), files.body);
    // The exchange ends with the body, not when the server drops the idle connection.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << keepalive;
    EXPECT_EQ(fetch(nginx.port, "/soundpack/empty.ogg", out), 1);
    EXPECT_EQ(read_file(out), "");
    std::remove(out.c_str());
    EXPECT_EQ(fetch(nginx.port, "/soundpack/none.ogg", out), 0);
    EXPECT_FALSE(exists(out));
    EXPECT_TRUE(log.contains("Warning in vesk_http_downloader::callback_message_received(), download failed for file '" +
                             out + "'.  Aborting download."));
  }
}

TEST(Downloader, DemoWebServerFramingsAndMisbehaviour) {
  scoped_debug_log log;
  pack_files files;
  struct {
    const char *args;
    int64_t max_body;
    int result;
    bool file_kept; // the destination holds the whole body afterwards
    const char *message;
    int stall_ms = 0; // 0: the downloader's own limit
  } cases[] = {
      {"--mode length", -1, 1, true, nullptr},
      {"--mode chunked", -1, 1, true, nullptr},
      {"--mode close", -1, 1, true, nullptr},
      {"--mode chunked --misbehave keep-open --keep-open-seconds 1", -1, 1, true, nullptr},
      // The server would wait for further requests for ever: the framed body ends the exchange.
      {"--mode length --keep-alive", -1, 1, true, nullptr},
      {"--mode chunked --keep-alive", -1, 1, true, nullptr},
      // A response nobody asked for, cut short, must not replace the one that was asked for.
      {"--mode length --misbehave second-response", -1, 1, true, nullptr},
      // No byte for longer than the limit fails; slow pieces that keep coming do not.
      {"--misbehave trickle --pace 4", -1, 0, false, "no data moved for 1 seconds, giving up.", 1500},
      {"--misbehave slow --pace 4", -1, 0, false, "no data moved for 1 seconds, giving up.", 1500},
      {"--misbehave slow --pace 0.5", -1, 1, true, nullptr, 1500},
      {"--mode length --misbehave close-mid-body", -1, 0, false, "connection closed before the response was complete"},
      {"--mode chunked --misbehave close-mid-body", -1, 0, false, "connection closed before the response was complete"},
      {"--misbehave bad-chunk", -1, 0, false, "http data fetch failed."},
      {"--misbehave huge-chunk", -1, 0, false, "http data fetch failed."},
      {"--mode length --misbehave long-body", 100000, 0, false, "body longer than allowed."},
      {"--mode chunked --misbehave long-body", 100000, 0, false, "body longer than allowed."},
      {"--mode close --misbehave long-body", 100000, 0, false, "body longer than allowed."},
      {"--misbehave not-found", -1, 0, false, "download failed for file"},
  };
  for (const auto &c : cases) {
    scoped_debug_log one;
    demo_web_server server(std::string("--root ") + files.pack + " " + c.args);
    ASSERT_GT(server.port, 0) << server.output();
    std::string out = files.dir.path + "/out.ogg";
    std::remove(out.c_str());
    int stall_ms = c.stall_ms ? c.stall_ms : (int)vesk_http_downloader::no_progress_ms;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(fetch(server.port, "/soundpack/file.ogg", out, c.max_body, stall_ms), c.result) << c.args;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << c.args;
    EXPECT_EQ(exists(out) && read_file(out) == files.body, c.file_kept) << c.args;
    if (c.message) {
      EXPECT_TRUE(one.contains(c.message)) << c.args << "\n" << one.text();
    }
  }
}

// A full disk: whichever way the body ends, the last bytes fail to reach the file and the
// download fails.
TEST(Downloader, FullDiskFailsTheDownload) {
  scoped_debug_log log;
  pack_files files;
  std::string full = files.dir.path + "/full.ogg";
  ASSERT_EQ(symlink("/dev/full", full.c_str()), 0);
  write_file(files.pack + "/small.ogg", "a small body that stays in the stdio buffer");
  for (const char *mode : {"length", "chunked", "close"}) {
    scoped_debug_log one;
    demo_web_server server(std::string("--root ") + files.pack + " --mode " + mode);
    EXPECT_EQ(fetch(server.port, "/soundpack/small.ogg", full), 0) << mode;
    EXPECT_TRUE(one.contains("unable to write all data to disk.  Bailing.")) << mode << "\n" << one.text();
  }
}

TEST(Downloader, CallbackModeHandsOverEveryPiece) {
  pack_files files;
  demo_web_server server("--root " + files.pack + " --mode chunked");
  struct sink {
    std::string data;
    int64_t last_received = -1, last_expected = 0;
  } s;
  vesk_http_downloader d;
  d.user_data = &s;
  d.data_hook = [](void *u, const char *b, int n) {
    static_cast<sink *>(u)->data.append(b, (size_t)n);
    return 1;
  };
  d.progress_hook = [](void *u, int64_t received, int64_t expected) {
    static_cast<sink *>(u)->last_received = received;
    static_cast<sink *>(u)->last_expected = expected;
  };
  ASSERT_EQ(d.set_connection("localhost", server.port, 0), 1);
  EXPECT_EQ(d.download("localhost", "/soundpack/file.ogg"), 1);
  EXPECT_EQ(s.data, files.body);
  EXPECT_EQ(s.last_received, 100000);
  EXPECT_EQ(s.last_expected, -1);
}

TEST(Downloader, ConnectionSetUpAndRefusedCalls) {
  scoped_debug_log log;
  vesk_http_downloader d;
  EXPECT_EQ(d.set_connection(nullptr, 80, 0), 0);
  EXPECT_TRUE(log.contains("Error in vesk_http_downloader::set_connection(), NULL host name."));
  // A dotted address is taken as it is; two dots are a name for the resolver (which reads it as 1.2.0.3).
  ASSERT_EQ(d.set_connection("192.168.0.1", 80, 0), 1);
  EXPECT_STREQ(d.address, "192.168.0.1");
  ASSERT_EQ(d.set_connection("1.2.3", 80, 0), 1);
  EXPECT_STREQ(d.address, "1.2.0.3");
  EXPECT_EQ(d.set_connection("no-such-host.invalid", 80, 0), 0);

  vesk_http_downloader refused;
  ASSERT_EQ(refused.set_connection("127.0.0.1", free_port(), 0), 1);
  EXPECT_EQ(refused.download("127.0.0.1", "/x", "/tmp/quorveth-never-written"), 0);
  EXPECT_TRUE(log.contains("Error in vesk_http_downloader::download(), connect failed."));
  EXPECT_FALSE(exists("/tmp/quorveth-never-written"));

  vesk_http_downloader neither;
  EXPECT_EQ(neither.download("127.0.0.1", "/x"), 0);
  EXPECT_TRUE(log.contains("Error in vesk_http_downloader::download(), NULL destination file name and NULL download "
                           "data callback."));
  neither.data_hook = [](void *, const char *, int) { return 1; };
  EXPECT_EQ(neither.download("127.0.0.1", "/x", "/tmp/x"), 0);
  EXPECT_TRUE(log.contains("attempt to do file based download after setting data callback."));
}

} // namespace
