// Tests of the HTTP engine: the request text, a table of responses with the hook calls each must
// give, and an oracle that feeds every response split at every byte and byte by byte.
#include "update/http_engine.h"
#include "log_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records the hook calls as one transcript; body pieces are merged so that splitting the input
// cannot change the transcript.
struct recorder {
  // Transcript built from the hook calls, in call order, in the form the table's third column
  // uses.
  std::string events;
  // True while a "D[" bracket is open, so that consecutive body pieces join inside one bracket.
  bool in_data = false;
  // Status that received() refuses; the tests pass 404, so only a 404 response is refused.
  int refuse_status = 0;

  // Closes any open body bracket before adding a non-body event. For example, data "hel", data
  // "lo" and then complete(5) give "D[hello]C5 " however the body was split.
  void event(const std::string &e) {
    if (in_data)
      events += "]";
    in_data = false;
    events += e;
  }
  // Returning 0 refuses the response. The table shows that a refused 404 gets no body hook and the
  // feed returns -1 ("R404 =-1").
  static int received(void *user, vesk_http_data_processor_oline *engine) {
    auto *r = static_cast<recorder *>(user);
    r->event("R" + std::to_string(engine->status_code) + " ");
    return engine->status_code != r->refuse_status;
  }
  // bytes counts the body bytes actually delivered. For a chunked body of "abc" and "0123456789"
  // it is 13, and 0 for 204, 304 or a zero length.
  static int complete(void *user, vesk_http_data_processor_oline *, int64_t bytes) {
    static_cast<recorder *>(user)->event("C" + std::to_string(bytes) + " ");
    return 1;
  }
  // Opens a bracket only on the first piece of a run, so a byte-by-byte feed still yields a single
  // "D[...]".
  static int data(void *user, const char *bytes, int count) {
    auto *r = static_cast<recorder *>(user);
    if (!r->in_data)
      r->events += "D[";
    r->in_data = true;
    r->events.append(bytes, (size_t)count);
    return 1;
  }
  // "X " marks the engine ending the exchange itself; in the table it is always followed by a feed
  // result of 0.
  static void close(void *user) { static_cast<recorder *>(user)->event("X "); }
};

// The hooks are static, so user_data is how each of them finds this recorder again.
void hook_up(vesk_http_data_processor_oline &engine, recorder &r) {
  engine.user_data = &r;
  engine.on_message_received = recorder::received;
  engine.on_message_complete = recorder::complete;
  engine.on_content_data_received = recorder::data;
  engine.on_connection_close = recorder::close;
}

// Feeds the pieces in order until one is not fully used; the transcript ends with that result.
// requested: the engine sent a request of its own first, as the downloader's does.
std::string run(const std::string &response, const std::vector<size_t> &cuts, int refuse_status = 0,
                bool requested = false) {
  vesk_http_data_processor_oline engine;
  recorder r;
  r.refuse_status = refuse_status;
  hook_up(engine, r);
  // With requested set, the request text is queued but never drained through take_outgoing_data;
  // only its effect on how the response ends is tested.
  if (requested && engine.start_http_GET("h", "/") != 1)
    return "no request";
  size_t start = 0;
  int result = 1;
  // Cuts are byte offsets into response; adding the full size makes the last piece run to the end.
  std::vector<size_t> ends(cuts);
  ends.push_back(response.size());
  for (size_t end : ends) {
    // Skips empty or backward pieces, such as a repeated cut, so the engine is never fed zero
    // bytes, which a fresh engine answers with -1.
    if (end <= start)
      continue;
    result = engine.process_received_data(response.data() + start, (int)(end - start));
    start = end;
    // The first result other than 1 ends the feed, and that result is what the transcript ends
    // with. Bytes after it, such as "IGNORED", are never fed.
    if (result != 1)
      break;
  }
  // Also closes an open bracket, so a body with no framing ends as "D[more and more]=1" without
  // any complete hook.
  r.event("=" + std::to_string(result));
  return r.events;
}

// One table row: a label for failure messages, the bytes to feed, the expected transcript, and
// whether a request was started first.
struct response_case {
  const char *name;
  std::string response;
  const char *transcript;
  bool requested = false;
};

// Codes in a transcript: R<status> for each response head, D[...] for the body, C<bytes> for
// completion, X for close, and =<last feed result>.
const response_case responses[] = {
    {"content length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", "R200 D[hello]C5 =1"},
    {"content length zero has no body hook", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", "R200 C0 =1"},
    {"304 has no body whatever its length", "HTTP/1.1 304 Not Modified\r\nContent-Length: 500\r\n\r\n", "R304 C0 =1"},
    {"204 has no body", "HTTP/1.1 204 No Content\r\n\r\n", "R204 C0 =1"},
    {"chunked completes once", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nabcde\r\n0\r\n\r\n",
     "R200 D[abcde]C5 =1"},
    {"chunks with extensions, upper-case hex and a trailer",
     "HTTP/1.1 200 OK\r\ntransfer-encoding: gzip, Chunked\r\n\r\n3;x=1\r\nabc\r\nA\r\n0123456789\r\n0\r\n"
     "Trailer: 1\r\n\r\n",
     "R200 D[abc0123456789]C13 =1"},
    {"body to the end of the connection", "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\nmore and more",
     "R200 D[more and more]=1"},
    {"connection close after the body stops the engine",
     "HTTP/1.1 200 OK\r\nConnection: keep-alive, close\r\nContent-Length: 2\r\n\r\nokIGNORED", "R200 D[ok]C2 X =0"},
    {"connection close on a chunked body",
     "HTTP/1.1 200 OK\r\nConnection: close\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n",
     "R200 D[ok]C2 X =0"},
    {"interim 100 then the response", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nz",
     "R100 C0 R200 D[z]C1 =1"},
    {"empty lines before the status line", "\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nz",
     "R200 D[z]C1 =1"},
    {"bare newlines end lines", "HTTP/1.0 200 OK\nContent-Length: 3\n\nabc", "R200 D[abc]C3 =1"},
    {"newline carriage return pairs end lines", "HTTP/1.1 200 OK\n\rContent-Length: 3\n\r\n\rabc",
     "R200 D[abc]C3 =1"},
    {"bad content length leaves the body to the close", "HTTP/1.1 200 OK\r\nContent-Length: -4\r\n\r\nabc",
     "R200 D[abc]=1"},
    {"content length beyond an int", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\nab", "R200 D[ab]=1"},
    {"identity coding uses the length", "HTTP/1.1 200 OK\r\nTransfer-Encoding: identity\r\nContent-Length: 0\r\n\r\n",
     "R200 C0 =1"},
    {"status without number is fatal", "HTTP/1.1 abc\r\n\r\n", "=-1"},
    {"not a status line fails at the end of the header", "HTTP1.1 200 OK\r\nX: y\r\n\r\n", "=-1"},
    {"garbage first line fails at the end of the header", "hello there\r\n\r\nabc", "=-1"},
    {"unreadable chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", "R200 =-1"},
    {"empty chunk size line", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n\r\n", "R200 =-1"},
    {"chunk size beyond an int", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n80000000\r\nab", "R200 =-1"},
    {"largest chunk size an int holds", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n7fffffff\r\nab",
     "R200 D[ab]=1"},
    {"text after chunk data", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabX\r\n0\r\n\r\n",
     "R200 D[ab]=-1"},
    {"refused response is fatal", "HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nabc", "R404 =-1"},
    {"a very long header line is cut, not overflowed",
     "HTTP/1.1 200 OK\r\nX-Long: " + std::string(9000, 'x') + "\r\nContent-Length: 1\r\n\r\nq", "R200 D[q]C1 =1"},
    // Our request asks for one response: once it is complete the engine stops, whatever follows,
    // even when the server means to keep the connection.
    {"after our request a length body ends the exchange",
     "HTTP/1.1 200 OK\r\nConnection: keep-alive\r\nContent-Length: 5\r\n\r\nhelloHTTP/1.1 200 OK\r\n\r\n",
     "R200 D[hello]C5 X =0", true},
    {"after our request the last chunk ends the exchange",
     "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n\r\nHTTP/1.1 404 x\r\n\r\n",
     "R200 D[ok]C2 X =0", true},
    {"after our request an interim 100 does not end it",
     "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nz", "R100 C0 R200 D[z]C1 X =0", true},
    {"after our request a response without a body ends it", "HTTP/1.1 204 No Content\r\n\r\nmore",
     "R204 C0 X =0", true},
    {"after our request a body without framing still runs to the close",
     "HTTP/1.1 200 OK\r\n\r\nmore and more", "R200 D[more and more]=1", true},
};

// Every row runs with 404 refused. In the last-chunk row the trailing 404 is never parsed, because
// the engine has already stopped.
TEST(HttpEngine, ResponsesGiveTheirHookCalls) {
  scoped_debug_log log;
  for (const auto &c : responses)
    EXPECT_EQ(run(c.response, {}, 404, c.requested), c.transcript) << c.name;
}

// The baseline is the unsplit transcript, which the test above ties to the table. A response of n
// bytes gets n-1 two-piece runs plus one byte-by-byte run, and ASSERT stops at the first case that
// differs.
TEST(HttpEngine, SplittingTheInputNeverChangesTheResult) {
  scoped_debug_log log;
  for (const auto &c : responses) {
    std::string whole = run(c.response, {}, 404, c.requested);
    for (size_t cut = 1; cut < c.response.size(); cut++)
      ASSERT_EQ(run(c.response, {cut}, 404, c.requested), whole) << c.name << " split at " << cut;
    std::vector<size_t> every;
    for (size_t i = 1; i < c.response.size(); i++)
      every.push_back(i);
    ASSERT_EQ(run(c.response, every, 404, c.requested), whole) << c.name << " byte by byte";
  }
}

// Once parsing fails, the engine stays failed: more input gives -1, start_http_GET gives 0, and
// take_outgoing_data gives -1.
TEST(HttpEngine, FailedEngineRefusesEverything) {
  scoped_debug_log log;
  vesk_http_data_processor_oline engine;
  std::string bad = "HTTP/1.1 abc\r\n\r\n";
  EXPECT_EQ(engine.process_received_data(bad.data(), (int)bad.size()), -1);
  EXPECT_TRUE(log.contains("Warning in vesk_http_data_processor_oline::header_line_parse(), failed to parse response "
                           "line 'HTTP/1.1 abc'."));
  char buffer[16];
  EXPECT_EQ(engine.process_received_data("x", 1), -1);
  EXPECT_EQ(engine.start_http_GET("h", "/"), 0);
  EXPECT_EQ(engine.take_outgoing_data(buffer, sizeof buffer), -1);
  // Even a fresh engine rejects a zero-byte input and a zero-size output buffer with -1.
  vesk_http_data_processor_oline fresh;
  EXPECT_EQ(fresh.process_received_data("x", 0), -1);
  EXPECT_EQ(fresh.take_outgoing_data(buffer, 0), -1);
}

// In the expected lines, space, tab, DEL and bytes of 0x80 and above become lower-case %xx, while
// '%', '?' and '=' pass through unchanged. An empty or null path becomes "/".
TEST(HttpEngine, RequestTextEscapesThePath) {
  struct {
    const char *path;
    const char *request_line;
  } cases[] = {
      {"/a b", "GET /a%20b HTTP/1.1\r\n"},
      {"/caf\xe9.ogg", "GET /caf%e9.ogg HTTP/1.1\r\n"},
      {"/100%/x?y=1", "GET /100%/x?y=1 HTTP/1.1\r\n"},
      {"/tab\there\x7f", "GET /tab%09here%7f HTTP/1.1\r\n"},
      {"", "GET / HTTP/1.1\r\n"},
      {nullptr, "GET / HTTP/1.1\r\n"},
  };
  for (const auto &c : cases) {
    vesk_http_data_processor_oline engine;
    ASSERT_EQ(engine.start_http_GET("example.org", c.path), 1);
    std::string out;
    // A 7-byte buffer makes the request come out in many pieces, which checks that
    // take_outgoing_data resumes where it stopped.
    char buffer[7];
    for (int n; (n = engine.take_outgoing_data(buffer, sizeof buffer)) > 0;)
      out.append(buffer, (size_t)n);
    EXPECT_EQ(out, std::string(c.request_line) +
                       "Host: example.org\r\nContent-Length: 0\r\nAccept-Encoding: identity\r\nConnection: close\r\n"
                       "\r\n");
    // 0 means that the whole request has been taken, as distinct from -1 for a failed or unusable
    // call.
    EXPECT_EQ(engine.take_outgoing_data(buffer, sizeof buffer), 0);
  }
}

// Each field sits inside a response that ends with Content-Length 0, so the feed must still return
// 1; a bad field only logs a warning.
TEST(HttpEngine, HeaderFieldsAndTheirWarnings) {
  scoped_debug_log log;
  struct {
    const char *field;
    const char *warning; // null: none
  } cases[] = {
      {"Connection: upgrade", "got questionable Connection: line: Connection: upgrade"},
      {"Connection:", "got bad Connection: line: Connection:"},
      {"Content-Length: x1", "got bad content length, line: Content-Length: x1"},
      {"Content-Type:", "got bad content type line: Content-Type:"},
      {"Transfer-Encoding:  ", "got bad transfer encoding line: Transfer-Encoding:  "},
      {"Connection: TE, Keep-Alive", nullptr},
      {"X-Other: anything", nullptr},
  };
  for (const auto &c : cases) {
    // A log per case, so the warning count covers this one field only.
    scoped_debug_log one;
    vesk_http_data_processor_oline engine;
    std::string response = std::string("HTTP/1.1 200 OK\r\n") + c.field + "\r\nContent-Length: 0\r\n\r\n";
    EXPECT_EQ(engine.process_received_data(response.data(), (int)response.size()), 1) << c.field;
    if (c.warning) {
      // Exactly one warning is expected per bad field, not one for each time the line is seen.
      EXPECT_EQ(one.count("Warning in vesk_http_data_processor_oline::header_line_parse(), "), 1) << c.field;
      EXPECT_TRUE(one.contains(c.warning)) << c.field << "\n" << one.text();
    } else {
      EXPECT_FALSE(one.contains("Warning")) << c.field;
    }
  }
}

// The expected values show that extra spaces before the reason are dropped, the rest of the reason
// is kept whole, a missing reason reads as "", and the version is given as a two-digit code.
TEST(HttpEngine, StatusLineAndContentType) {
  struct {
    const char *first;
    int version, status;
    const char *reason;
  } cases[] = {
      {"HTTP/1.0 404 Not Found", 10, 404, "Not Found"},
      {"HTTP/1.1 200   OK then", 11, 200, "OK then"},
      {"http/2 200", 20, 200, ""},
      {"HTTP/0.9 200 Old", 0, 200, "Old"},
  };
  for (const auto &c : cases) {
    vesk_http_data_processor_oline engine;
    // No blank line follows, so the header is still open when the feed returns 1. This shows that
    // fields are parsed line by line, before the header ends.
    std::string response = std::string(c.first) + "\r\nContent-Type: Application/JSON; charset=utf-8\r\n";
    ASSERT_EQ(engine.process_received_data(response.data(), (int)response.size()), 1);
    EXPECT_EQ(engine.version_code, c.version) << c.first;
    EXPECT_EQ(engine.status_code, c.status) << c.first;
    EXPECT_STREQ(engine.reason, c.reason) << c.first;
    // The type is matched without regard to case, and the "; charset=utf-8" parameter does not
    // stop "Application/JSON" from mapping to type_json.
    EXPECT_EQ(engine.content_type, vesk_http_data_processor_oline::type_json) << c.first;
  }
  // content_type_code is static and maps a bare type string without any engine.
  EXPECT_EQ(vesk_http_data_processor_oline::content_type_code("image/png"), 99);
  EXPECT_EQ(vesk_http_data_processor_oline::content_type_code("application/octet-stream"), 14);
}

} // namespace
