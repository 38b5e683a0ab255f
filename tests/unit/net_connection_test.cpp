// The game connection against the demo world: the hello line, reading and writing from the
// tick, and every way a connection ends. Also the outgoing buffer's arithmetic.
#include "demo_server_fixture.h"
#include "log_fixture.h"

#include "net/connection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Collects every event a connection reports, so tests can assert on it afterwards. text keeps all
// received bytes in arrival order, reason keeps only the latest disconnect reason, and the two
// counters count each report.
struct recorder : vesk_connection_events {
  std::string text;
  std::string reason;
  int disconnects = 0;
  int connects = 0;
  // Appends exactly count bytes, so the data handed over need not be NUL-terminated.
  void received(const char *data, int count) override { text.append(data, (size_t)count); }
  void disconnected(const char *why) override {
    reason = why;
    disconnects++;
  }
  void connected() override { connects++; }
};

// Passed to start_connect; the hello line in the server transcript shows it right after
// "_qvClient".
const char *const client_id = "DFLTabcdef0123456789abcdef012345";

// Polls like the 20 ms tick until done() or about five seconds have passed.
template <class F> void tick_until(vesk_connection &c, recorder &r, F done) {
  // done() is checked before each poll, so nothing is polled once it already holds. 250 rounds of
  // 20 ms put the cap at about five seconds.
  for (int i = 0; i < 250 && !done(); i++) {
    c.poll(r);
    usleep(20000);
  }
}

// Connects to the demo world and polls until its welcome has arrived.
void connect_and_wait_for_welcome(demo_server &server, vesk_connection &c, recorder &r) {
  c.set_server("127.0.0.1", server.port);
  c.start_connect(0, client_id);
  tick_until(c, r, [&] { return !c.is_connecting(); });
  // ASSERT in a void helper only returns from the helper, so callers wrap the call in
  // ASSERT_NO_FATAL_FAILURE. The reason is printed so a failed connect says why.
  ASSERT_EQ(r.connects, 1) << r.reason;
  tick_until(c, r, [&] { return r.text.find("demo world") != std::string::npos; });
}

class Connection : public testing::Test {
protected:
  // The comma operator runs both calls in order. Ignoring SIGPIPE makes a write to a socket the
  // peer has reset return an error instead of ending the whole test process.
  static void SetUpTestSuite() { signal(SIGPIPE, SIG_IGN), init_ssl(); }
};

} // namespace

// 8000 letters are cycled a..z so that any shift or reordering of the remaining bytes shows up in
// the comparison.
TEST(OutgoingBuffer, PartialWriteKeepsTheRestInOrder) {
  vesk_outgoing_buffer out;
  std::string all;
  for (int i = 0; i < 8000; i++)
    all += (char)('a' + i % 26);
  out.append(all.c_str());
  // Consuming 3000 of 8000 leaves 5000 bytes, which must be all[3000..7999] starting at data().
  out.consume(3000);
  ASSERT_EQ(out.size(), 5000);
  EXPECT_EQ(std::string(out.data(), 5000), all.substr(3000));
  out.consume(0);
  EXPECT_EQ(out.size(), 5000);
  // Consuming more than is held (6000 of 5000) empties the buffer rather than going negative.
  out.consume(6000);
  EXPECT_EQ(out.size(), 0);
}

TEST(OutgoingBuffer, OverflowKeepsWhatFitsAndLogsAtLevelTwo) {
  for (int level : {1, 2}) {
    scoped_debug_log log(level);
    vesk_outgoing_buffer out;
    std::string big(9990, 'x');
    // 9990 bytes plus the 20-byte second string would make 10010. The checks below show that only
    // the first 10 of the 20 are kept, capping the buffer at 10000.
    out.append(big.c_str());
    out.append("0123456789ABCDEFGHIJ");
    EXPECT_EQ(out.size(), 10000);
    EXPECT_EQ(std::string(out.data() + 9990, 10), "0123456789");
    // The same overflow happens at both levels, but the message must appear only at level 2.
    EXPECT_EQ(log.contains("Error in append_outgoing_string() - not enough space in outgoing buffer?\n"), level == 2);
  }
}

TEST(OutgoingBuffer, ServerFromTheEnvironment) {
  struct row {
    const char *value;
    const char *host; // null: refused
    int port;
  } rows[] = {{"127.0.0.1:4000", "127.0.0.1", 4000}, {"demo.example", "demo.example", 3102},
              {"127.0.0.1:65535", "127.0.0.1", 65535}, {"127.0.0.1:99999", nullptr, 0},
              {":0", nullptr, 0}, {"127.0.0.1:0", nullptr, 0}, {"127.0.0.1:abc", nullptr, 0},
              {"127.0.0.1:", nullptr, 0}, {"127.0.0.1:-5", nullptr, 0}, {":3102", nullptr, 0}};
  for (const row &r : rows) {
    setenv("QUORVETH_SERVER", r.value, 1);
    // Constructed after setenv in each row, so it sees this row's value.
    vesk_connection c;
    if (r.host) {
      EXPECT_STREQ(c.get_host(), r.host) << r.value;
      EXPECT_EQ(c.get_port(), r.port) << r.value;
      continue;
    }
    // Refused, and said so where the player reads why a connection failed, each time.
    scoped_debug_log log;
    const std::string said = std::string("QUORVETH_SERVER '") + r.value +
                             "' is not host or host:port with a port from 1 to 65535: not connecting.";
    // Two attempts on the same connection show the refusal is reported and logged every time, not
    // only on the first; the log count of 2 checks this.
    for (int attempt = 0; attempt < 2; attempt++) {
      recorder events;
      c.start_connect(0, client_id);
      // One poll is enough for a refused server to end the attempt with its reason.
      c.poll(events);
      EXPECT_FALSE(c.is_connecting()) << r.value;
      EXPECT_EQ(events.reason, said);
    }
    EXPECT_EQ(log.count("vesk_mw::socket_connect() - " + said + "\n"), 2) << r.value;
    EXPECT_FALSE(c.is_connected());
  }
  // Unset so later tests get the built-in server, whose port must be 3102.
  unsetenv("QUORVETH_SERVER");
  vesk_connection built_in;
  EXPECT_EQ(built_in.get_port(), 3102);
}

TEST_F(Connection, HelloLineThenCommandsAndAnswers) {
  demo_server server;
  ASSERT_GT(server.port, 0);
  vesk_connection c;
  recorder r;
  ASSERT_NO_FATAL_FAILURE(connect_and_wait_for_welcome(server, c, r));
  // Bold and yellow must arrive as two separate escape sequences, each with one parameter.
  EXPECT_NE(r.text.find("\x1b[1m\x1b[33mQuorveth"), std::string::npos) << "one SGR parameter per sequence";
  c.send_line("look");
  tick_until(c, r, [&] { return r.text.find("Exits:") != std::string::npos; });
  EXPECT_NE(r.text.find("The Lantern Square"), std::string::npos);
  // The transcript must hold exactly the hello line and "look", so nothing else was written to the
  // server.
  EXPECT_EQ(server.transcript_text(), std::string("_qvClient") + client_id + " 1.096-g64-rc5\nlook\n");
  EXPECT_EQ(r.disconnects, 0);
  c.close();
}

TEST_F(Connection, EndsAreReportedWithTheirReasons) {
  struct row {
    const char *command;
    const char *reason;
  } rows[] = {{"close", "Connection closed by server."}, {"reset", "Connection to server lost."}};
  for (const row &row : rows) {
    demo_server server;
    ASSERT_GT(server.port, 0);
    vesk_connection c;
    recorder r;
    ASSERT_NO_FATAL_FAILURE(connect_and_wait_for_welcome(server, c, r));
    c.send_line(row.command);
    // Waits for the first disconnect, then checks that exactly one was reported.
    tick_until(c, r, [&] { return r.disconnects > 0; });
    EXPECT_EQ(r.disconnects, 1) << row.command;
    EXPECT_EQ(r.reason, row.reason) << row.command;
    EXPECT_FALSE(c.is_connected());
  }
}

TEST_F(Connection, ALocalCloseIsNotReportedAgainByTheNextPoll) {
  demo_server server;
  ASSERT_GT(server.port, 0);
  vesk_connection c;
  recorder r;
  ASSERT_NO_FATAL_FAILURE(connect_and_wait_for_welcome(server, c, r));
  // What "//disconnect" does: the owner closes and reports the end itself.
  c.close();
  // Several polls after a local close must report nothing, because the owner has already told the
  // player.
  for (int i = 0; i < 5; i++)
    c.poll(r);
  EXPECT_EQ(r.disconnects, 0) << r.reason;
}

TEST_F(Connection, ConnectFailures) {
  // A port that was just free: nothing listens there.
  int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(probe, (sockaddr *)&a, sizeof a), 0);
  socklen_t len = sizeof a;
  getsockname(probe, (sockaddr *)&a, &len);
  int closed_port = ntohs(a.sin_port);
  ::close(probe);

  // An empty name is refused by the resolver itself, so no lookup leaves the machine.
  const struct {
    const char *host;
    int port;
    const char *reason;
  } cases[] = {{"127.0.0.1", closed_port, "Unable to connect to server."},
               {"", 3102, "Unable to look up address for game server."}};
  for (const auto &k : cases) {
    vesk_connection c;
    recorder r;
    c.set_server(k.host, k.port);
    c.start_connect(0, client_id);
    tick_until(c, r, [&] { return !c.is_connecting(); });
    EXPECT_EQ(r.reason, k.reason);
    EXPECT_EQ(r.connects, 0);
    EXPECT_FALSE(c.is_connected());
  }
}

// A listening socket on a free loopback port that accepts connections and never says a word.
struct silent_listener {
  int fd = -1;
  int port = 0;
  silent_listener() {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, (sockaddr *)&a, sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, (sockaddr *)&a, &len);
    port = ntohs(a.sin_port);
    listen(fd, 4);
  }
  ~silent_listener() { ::close(fd); }
};

// Polls like the tick until the attempt ends; the longest single poll in microseconds.
long long poll_until_the_connect_ends(vesk_connection &c, recorder &r, int limit_ms) {
  long long longest = 0;
  auto start = std::chrono::steady_clock::now();
  // The loop stops at limit_ms even if the attempt is still running. The caller checks
  // is_connecting() afterwards.
  while (c.is_connecting() && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(limit_ms)) {
    auto before = std::chrono::steady_clock::now();
    c.poll(r);
    // Only the time spent inside poll() is measured; the 20 ms sleep between polls is not.
    longest = std::max<long long>(
        longest, std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - before).count());
    usleep(20000);
  }
  return longest;
}

TEST_F(Connection, AConnectWithoutWaitingEndsInThePollsAndNoPollWaits) {
  demo_server server;
  ASSERT_GT(server.port, 0);
  silent_listener silent;
  const struct {
    const char *what, *host;
    int port;
    const char *reason; // null: connected
  } cases[] = {
      {"the demo world", "127.0.0.1", server.port, nullptr},
      {"a server that never answers the handshake", "127.0.0.1", silent.port, "Unable to connect to server."},
      {"a name the resolver refuses", "", 3102, "Unable to look up address for game server."},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.what);
    vesk_connection c;
    recorder r;
    c.set_server(k.host, k.port);
    auto start = std::chrono::steady_clock::now();
    c.start_connect(0, client_id);
    // start_connect must return within 100 ms, so the lookup and handshake have to progress inside
    // later polls.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    EXPECT_TRUE(c.is_connecting());
    long long longest = poll_until_the_connect_ends(c, r, 10000);
    EXPECT_FALSE(c.is_connecting());
    // 200000 us is 200 ms, the most any single poll may keep the tick waiting.
    EXPECT_LT(longest, 200000) << "one poll kept the tick " << longest << " us";
    if (!k.reason) {
      EXPECT_EQ(r.connects, 1);
      EXPECT_TRUE(c.is_connected());
      tick_until(c, r, [&] { return r.text.find("demo world") != std::string::npos; });
      EXPECT_NE(r.text.find("demo world"), std::string::npos);
    } else {
      EXPECT_EQ(r.connects, 0);
      EXPECT_EQ(r.reason, k.reason);
      // A failed attempt reports exactly one disconnect and no connect.
      EXPECT_EQ(r.disconnects, 1);
    }
  }
  // Given up in the middle of the handshake: nothing more is reported.
  vesk_connection c;
  recorder r;
  c.set_server("127.0.0.1", silent.port);
  c.start_connect(0, client_id);
  for (int i = 0; i < 5; i++)
    c.poll(r);
  // Closed while the handshake is still waiting. Neither close nor the poll after it may report
  // anything.
  c.close();
  EXPECT_FALSE(c.is_connecting());
  c.poll(r);
  EXPECT_EQ(r.disconnects + r.connects, 0);
}

TEST_F(Connection, AResolverThatNeverAnswersKeepsNoPollWaiting) {
  // Needs root for unshare, the bind mount over /etc/resolv.conf, and binding port 53.
  if (geteuid() != 0)
    GTEST_SKIP() << "needs root for a private /etc/resolv.conf";
  // In a child with a mount namespace of its own, the resolver asks 127.0.0.1:53, where a
  // socket takes the questions and never answers.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    char conf[] = "/tmp/qvresolv-XXXXXX";
    int fd = mkstemp(conf);
    // With a 30 s timeout and one attempt, the resolver alone would wait 30 s. The connection's
    // own lookup_timeout_ms must end the wait much sooner.
    const char text[] = "nameserver 127.0.0.1\noptions timeout:30 attempts:1\n";
    if (fd < 0 || write(fd, text, sizeof text - 1) != (ssize_t)(sizeof text - 1))
      _exit(50);
    ::close(fd);
    int dns = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(53);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Making / recursively private first keeps the bind mount from propagating to other
    // namespaces.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount(conf, "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0 || bind(dns, (sockaddr *)&a, sizeof a) != 0)
      _exit(50);
    // Unlinking is possible once the file is mounted; the mount keeps its contents reachable.
    unlink(conf);
    vesk_connection c;
    recorder r;
    c.lookup_timeout_ms = 1500;
    c.set_server("game.quorveth-test.example", 3102);
    auto start = std::chrono::steady_clock::now();
    c.start_connect(0, client_id);
    if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(100))
      _exit(1);
    long long longest = poll_until_the_connect_ends(c, r, 10000);
    if (longest >= 200000)
      _exit(2);
    if (r.reason != "Unable to look up address for game server.")
      _exit(3);
    // The lookup limit is 1500 ms. Ending before 1400 ms would mean the attempt gave up before its
    // own timeout.
    if (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(1400))
      _exit(4);
    // Given up while the lookup still waits: the next attempt starts at once.
    c.start_connect(0, client_id);
    start = std::chrono::steady_clock::now();
    c.close();
    c.poll(r);
    if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(100) || r.disconnects != 1)
      _exit(5);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 50)
    GTEST_SKIP() << "no private mount namespace or port 53 here";
  // The exit codes match the child's checks in order.
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1 slow start, 2 a slow poll, 3 wrong reason, 4 gave up early, 5 slow close";
}

TEST_F(Connection, ABurstIsReadWithinOneTick) {
  demo_server server;
  ASSERT_GT(server.port, 0);
  vesk_connection c;
  recorder r;
  ASSERT_NO_FATAL_FAILURE(connect_and_wait_for_welcome(server, c, r));
  // The burst must be fully read within tick_until's five seconds: more than 2 MiB, with the
  // demo's count marker present.
  c.send_line("burst 2");
  tick_until(c, r, [&] { return r.text.find("Burst done") != std::string::npos; });
  EXPECT_GT(r.text.size(), 2u * 1024 * 1024);
  EXPECT_NE(r.text.find(";sburstcount;50;eburstcount;"), std::string::npos);
}

// A flood is read in bounded polls (one read per poll with no budget at all), and whatever the
// budget, the bytes that arrive are the same bytes in the same order as when the socket is drained.
TEST_F(Connection, AFloodIsSpreadOverPollsWithoutLosingOrReorderingAByte) {
  struct row {
    int budget_us;
    bool one_read_per_poll;
  } rows[] = {{0, true}, {vesk_connection::default_read_budget_us, false}, {1 << 30, false}};
  std::string first;
  for (const row &row : rows) {
    demo_server server;
    ASSERT_GT(server.port, 0);
    vesk_connection c;
    // Set before connecting, so the budget applies to every read of this connection.
    c.read_budget_us = row.budget_us;
    recorder r;
    ASSERT_NO_FATAL_FAILURE(connect_and_wait_for_welcome(server, c, r));
    c.send_line("burst 1");
    int polls_with_data = 0;
    size_t largest = 0;
    // Up to 20000 polls, 1 ms apart, leave room for the slow one-read-per-poll row to finish.
    for (int i = 0; i < 20000 && r.text.find("Burst done") == std::string::npos; i++) {
      size_t before = r.text.size();
      c.poll(r);
      if (r.text.size() > before) {
        polls_with_data++;
        largest = std::max(largest, r.text.size() - before);
      }
      usleep(1000);
    }
    ASSERT_NE(r.text.find("Burst done"), std::string::npos) << row.budget_us;
    if (row.one_read_per_poll) {
      // With no budget, each poll reads at most read_size bytes. More than 100 polls carrying data
      // show the flood was spread out.
      EXPECT_LE(largest, (size_t)vesk_connection::read_size) << row.budget_us;
      EXPECT_GT(polls_with_data, 100) << row.budget_us;
    }
    // Numbered lines arrive complete and in order, the summary last.
    size_t start = r.text.find("m0000001 ");
    ASSERT_NE(start, std::string::npos) << row.budget_us;
    std::string burst = r.text.substr(start);
    size_t at = 0;
    int n = 0;
    // Looks for each numbered line after the previous one, starting from "m0000001 ". When a
    // number is missing, n is the count of consecutive lines found in order; for example, finding
    // m0000001 through m0001500 leaves n at 1500.
    for (char number[16];; n++) {
      std::snprintf(number, sizeof number, "m%07d ", n + 1);
      size_t next = burst.find(number, at);
      if (next == std::string::npos)
        break;
      at = next;
    }
    char summary[64];
    // The summary must state the same n and must come after the last numbered line.
    std::snprintf(summary, sizeof summary, "Burst done: %d lines.", n);
    EXPECT_GT(n, 1000) << row.budget_us;
    size_t end = burst.find(summary, at);
    ASSERT_NE(end, std::string::npos) << row.budget_us << " after line " << n;
    // Cut right after the summary, so any trailing text does not affect the comparison.
    burst.resize(end + std::strlen(summary));
    // The first row's burst becomes the reference; later rows must match it byte for byte.
    if (first.empty())
      first = burst;
    else
      EXPECT_TRUE(burst == first) << row.budget_us << ": " << burst.size() << " bytes against " << first.size();
    c.close();
  }
}

namespace {

// Adds the trust check event: counts the checks and keeps the most recent report.
struct trust_recorder : recorder {
  int checks = 0;
  vesk_trust_report last;
  void server_checked(const vesk_trust_report &report) override {
    checks++;
    last = report;
  }
};

// known_servers in a folder of its own, holding a key other than the demo world's for its port.
struct stale_record {
  explicit stale_record(int port) {
    char pattern[] = "/tmp/quorveth-known-XXXXXX";
    folder = mkdtemp(pattern) ? pattern : "/tmp";
    path = folder + "/known_servers";
    vesk_known_servers k;
    vesk_key_fingerprint other{};
    k.set("127.0.0.1", port, other, "2026-01-01");
    vesk_save_known_servers(path.c_str(), k);
  }
  ~stale_record() { (void)system(("rm -rf '" + folder + "'").c_str()); }
  // Reloads the file into a static object on every call. The returned pointer stays valid only
  // until the next call, and port_of_record must be set before calling.
  const vesk_known_server *stored() const {
    static vesk_known_servers k;
    vesk_load_known_servers(path.c_str(), k);
    return k.find("127.0.0.1", port_of_record);
  }
  std::string folder, path;
  int port_of_record = 0;
};

} // namespace

TEST_F(Connection, AChangedKeyHoldsTheConnectionUntilThePlayerChooses) {
  demo_server server;
  ASSERT_GT(server.port, 0);
  stale_record file(server.port);
  file.port_of_record = server.port;
  // Captured before the loop, because a trusted key overwrites the record inside it.
  const vesk_key_fingerprint stale = file.stored()->fingerprint;
  for (bool trust : {false, true}) {
    SCOPED_TRACE(trust ? "trust the new key" : "connect this time");
    vesk_connection c;
    c.known_servers_file = file.path;
    c.set_server("127.0.0.1", server.port);
    trust_recorder r;
    // Only the transcript text after this size counts, so the hello line from an earlier round is
    // not found.
    const size_t said_before = server.transcript_text().size();
    auto hello_sent = [&] { return server.transcript_text().find("_qvClient", said_before) != std::string::npos; };
    c.start_connect(0, client_id);
    tick_until(c, r, [&] { return r.checks > 0 || r.disconnects > 0; });
    ASSERT_EQ(r.checks, 1) << r.reason;
    EXPECT_EQ(r.last.outcome, vesk_trust_changed);
    EXPECT_TRUE(r.last.stored == stale);
    // A held connection is neither connected nor finished connecting.
    ASSERT_TRUE(c.is_held());
    EXPECT_FALSE(c.is_connected());
    EXPECT_TRUE(c.is_connecting());
    // The welcome the server sends at once is kept back, and no hello line goes out.
    for (int i = 0; i < 15; i++) {
      c.poll(r);
      usleep(20000);
    }
    EXPECT_EQ(r.connects, 0);
    EXPECT_EQ(r.text, "");
    EXPECT_FALSE(hello_sent());

    ASSERT_TRUE(c.release_hold(r, trust));
    // A second release finds nothing held and returns false.
    EXPECT_FALSE(c.release_hold(r, trust)) << "only a held connection is released";
    EXPECT_EQ(r.connects, 1);
    EXPECT_TRUE(c.is_connected());
    EXPECT_NE(r.text.find("\x1b[1m\x1b[33mQuorveth"), std::string::npos) << "the kept-back welcome, first";
    tick_until(c, r, hello_sent);
    EXPECT_TRUE(hello_sent());
    // Trusting stores the new fingerprint; connecting just this time leaves the stale one in the
    // file.
    EXPECT_EQ(file.stored()->fingerprint == r.last.fingerprint, trust);
    c.close();
  }
  // Trusted: the next connection goes on without a hold.
  vesk_connection c;
  c.known_servers_file = file.path;
  c.set_server("127.0.0.1", server.port);
  trust_recorder r;
  c.start_connect(0, client_id);
  tick_until(c, r, [&] { return r.connects > 0 || r.disconnects > 0; });
  EXPECT_EQ(r.last.outcome, vesk_trust_known);
  EXPECT_EQ(r.connects, 1);
  c.close();
}

TEST_F(Connection, AServerThatDropsWhileHeldEndsTheConnection) {
  // Started with this option, the demo server drops the connection while the client is still held
  // at the trust check.
  demo_server server("--close-after 0.3");
  ASSERT_GT(server.port, 0);
  stale_record file(server.port);
  vesk_connection c;
  c.known_servers_file = file.path;
  c.set_server("127.0.0.1", server.port);
  trust_recorder r;
  c.start_connect(0, client_id);
  tick_until(c, r, [&] { return r.disconnects > 0; });
  EXPECT_EQ(r.checks, 1);
  EXPECT_EQ(r.disconnects, 1);
  EXPECT_EQ(r.reason, "Connection closed by server.");
  // The drop ends the hold as well: no connect, no text, and the closed-by-server reason.
  EXPECT_FALSE(c.is_held());
  EXPECT_FALSE(c.is_connecting());
  EXPECT_EQ(r.connects, 0);
  EXPECT_EQ(r.text, "");
}
