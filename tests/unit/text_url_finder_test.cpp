// The link finder: which text a click on a display line opens, as a table of clicks.
#include "text/url_finder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One row of the click table: the test looks for click in line and expects find() to return link
// for a click there.
struct url_case {
  const char *name;
  const char *line;
  const char *click; // the click lands on the first byte of this text's first occurrence
  const char *link;  // "" for no link
};

std::string find(const std::string &line, int p) {
  // Both start at -1, so a hit that left them unset fails the range checks below.
  int start = -1, end = -1;
  if (!vesk_find_url(line.data(), (int)line.size(), p, &start, &end))
    return "";
  EXPECT_LE(0, start);
  EXPECT_LE(start, p);
  EXPECT_LE(p, end);
  EXPECT_LT(end, (int)line.size());
  // end is inclusive, hence the + 1.
  return line.substr((size_t)start, (size_t)(end - start + 1));
}

// Each click lands on the first match of its text, so the text must not appear earlier in the
// line. For example, " now" lands on the space before now, "m." on the last letter of com, and ".
// ok" on the full stop before ok.
const url_case cases[] = {
    {"www at end of sentence", "Visit www.example.com.", "example", "www.example.com"},
    {"scheme in parentheses", "(see http://example.com/a)", "example", "http://example.com/a"},
    {"scheme in parentheses, click on scheme", "(see http://example.com/a)", "http", "http://example.com/a"},
    {"scheme without full stop", "go http://localhost/page now", "localhost", ""},
    {"e-mail without scheme", "mail bob@example.com now", "example", ""},
    {"e-mail after ftp scheme", "get ftp://bob@example.com now", "example", "ftp://bob@example.com"},
    {"host, four-letter label", "see example.info now", "example", "example.info"},
    {"host, five-letter label", "see example.infos now", "example", ""},
    {"host with port and path", "at example.com:8080/path now", "path", "example.com:8080/path"},
    {"host with port 0", "at example.com:0/path now", "example", ""},
    {"letter before scheme", "xhttp://example.com", "example", "http://example.com"},
    {"digits only", "ip 10.0.0.1 here", "10", ""},
    {"host with slash keeps it", "go example.com/ now", "example", "example.com/"},
    {"capital host", "go EXAMPLE.COM now", "EXAMPLE", ""},
    {"capital host after www.", "go www.EXAMPLE.COM now", "EXAMPLE", "www.EXAMPLE.COM"},
    {"capital host after scheme", "go http://EXAMPLE.COM now", "EXAMPLE", "http://EXAMPLE.COM"},
    {"capital WWW.", "go WWW.EXAMPLE.COM now", "EXAMPLE", ""},
    {"capital scheme", "go HTTP://EXAMPLE.COM now", "EXAMPLE", ""},
    {"www path with unmatched parenthesis", "www.example.com/a(b)c) x", "example", "www.example.com/a(b)c"},
    {"brackets in a path stay", "http://example.com/x[1]{2}", "example", "http://example.com/x[1]{2}"},
    {"trailing question mark and comma", "is it www.example.com?, yes", "example", "www.example.com"},
    {"leading punctuation", "...www.example.com", "www", "www.example.com"},
    {"quote ends a link", "\"http://example.com/a\"b", "example", "http://example.com/a"},
    {"click on a space", "see www.example.com now", " now", ""},
    {"click on the full stop after it", "Visit www.example.com.", "m.", "www.example.com"},
    {"click on the dropped full stop", "Visit www.example.com. ok", ". ok", ""},
    {"double dot in host", "see example..com now", "example", ""},
    {"colon without port", "note example.com:x now", "example", ""},
    {"host, two-letter label", "see quorveth.de now", "quorveth", "quorveth.de"},
    {"host, one-letter label", "see quorveth.d now", "quorveth", ""},
    {"https", "a https://x.org/p?q=1. b", "x.org", "https://x.org/p?q=1"},
    {"leading dash stripped", "try --www.example.com", "www", "www.example.com"},
    {"click on the leading dash", "try -www.example.com", "-", ""},
    {"dash host with scheme before it", "-http://example.com", "example", "http://example.com"},
    {"dashed option-like host", "x -example.com", "example", "example.com"},
};

TEST(UrlFinder, ClicksOpenTheLinkTheRulesName) {
  for (const url_case &c : cases) {
    std::string line = c.line;
    size_t at = line.find(c.click);
    ASSERT_NE(at, std::string::npos) << c.name;
    // The case name is streamed after the check so a failing row can be identified in the loop.
    EXPECT_EQ(find(line, (int)at), c.link) << c.name;
  }
}

TEST(UrlFinder, ClickOutsideTheLineOrOnNothing) {
  const std::string line = "www.example.com";
  // Byte -1 and byte size both lie outside the line, and an empty line has no byte 0 to click, so
  // none of these finds a link.
  EXPECT_EQ(find(line, -1), "");
  EXPECT_EQ(find(line, (int)line.size()), "");
  EXPECT_EQ(find("", 0), "");
  // Every byte of the link opens the same link.
  for (int p = 0; p < (int)line.size(); p++)
    EXPECT_EQ(find(line, p), line) << p;
}

// Checks all 256 byte values against the rule, not just the bytes that appear in the table above.
TEST(UrlFinder, UrlBytes) {
  for (int c = 0; c < 256; c++) {
    // Bytes 35 through 126 count, less the five characters named, so space, control bytes and
    // every byte from 128 up end a link.
    bool expected = c >= 35 && c <= 126 && c != '\'' && c != '*' && c != '<' && c != '>' && c != '`';
    EXPECT_EQ(vesk_is_url_byte((unsigned char)c), expected) << c;
  }
}

} // namespace
