// Tests of "host" and "host:port" as the server variables give them: every form refused or taken.
#include "support/host_port.h"

#include <gtest/gtest.h>

#include <string>

// Text without a colon takes the default 3102; the split is at the last colon, so "a:b:7" gives
// host "a:b"; the port must be plain digits from 1 to 65535, leading zeros allowed ("03102" is
// 3102), while signs, spaces, letters, an empty port or host, and overflowing numbers are refused.
TEST(HostPort, FormsTakenAndRefused) {
  struct row {
    const char *text;
    bool taken;
    const char *host;
    int port;
  } rows[] = {
      {"127.0.0.1:4000", true, "127.0.0.1", 4000},
      {"demo.example", true, "demo.example", 3102},
      {"h:1", true, "h", 1},
      {"h:65535", true, "h", 65535},
      {"h:03102", true, "h", 3102},
      {"a:b:7", true, "a:b", 7}, // split at the last colon
      {"127.0.0.1:99999", false, nullptr, 0},
      {"h:65536", false, nullptr, 0},
      {"h:0", false, nullptr, 0},
      {":0", false, nullptr, 0},
      {":3102", false, nullptr, 0},
      {"h:", false, nullptr, 0},
      {"h:abc", false, nullptr, 0},
      {"h:12x", false, nullptr, 0},
      {"h:-5", false, nullptr, 0},
      {"h:+5", false, nullptr, 0},
      {"h: 5", false, nullptr, 0},
      {"h:9999999999999999999", false, nullptr, 0},
      {"", false, nullptr, 0},
  };
  for (const row &r : rows) {
    // "untouched" and -1 show that a refused row writes neither output.
    char host[16] = "untouched";
    int port = -1;
    EXPECT_EQ(vesk_parse_host_port(r.text, host, sizeof host, 3102, &port), r.taken) << r.text;
    EXPECT_STREQ(host, r.taken ? r.host : "untouched") << r.text;
    EXPECT_EQ(port, r.taken ? r.port : -1) << r.text;
  }
}

TEST(HostPort, AHostThatDoesNotFitIsRefusedNotCut) {
  // Eight bytes hold seven characters and the terminator: "1234567" fits, "12345678" is refused
  // rather than cut, with or without a port, and a null text is refused.
  char host[8];
  int port = 0;
  EXPECT_TRUE(vesk_parse_host_port("1234567:80", host, sizeof host, 3102, &port));
  EXPECT_STREQ(host, "1234567");
  EXPECT_FALSE(vesk_parse_host_port("12345678:80", host, sizeof host, 3102, &port));
  EXPECT_FALSE(vesk_parse_host_port("12345678", host, sizeof host, 3102, &port));
  EXPECT_FALSE(vesk_parse_host_port(nullptr, host, sizeof host, 3102, &port));
}
