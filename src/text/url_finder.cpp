// The link finder of the scrollback: a small scanner over one display line.
#include "text/url_finder.h"

#include <cstring>

namespace {

// True only when prefix lies wholly inside s[at..n); a negative at, or a prefix running past n, is
// no match.
bool has_prefix(const char *s, int n, int at, const char *prefix) {
  int k = (int)std::strlen(prefix);
  return at >= 0 && n - at >= k && std::memcmp(s + at, prefix, (size_t)k) == 0;
}

bool scheme_at(const char *s, int n, int at) {
  return has_prefix(s, n, at, "http://") || has_prefix(s, n, at, "https://") || has_prefix(s, n, at, "ftp://");
}

bool one_of(char c, const char *set) { return c != 0 && std::strchr(set, c) != nullptr; }

bool digit_1_to_9(char c) { return c >= '1' && c <= '9'; }
bool digit(char c) { return c >= '0' && c <= '9'; }
bool lower(char c) { return c >= 'a' && c <= 'z'; }

// The end of an unmatched closing bracket, scanning from the host name (or the start) on.
int cut_unmatched_bracket(const char *s, int start, int end) {
  int j = start;
  bool found = false;
  for (int i = start; i <= end; i++) {
    if (s[i] != '/')
      continue;
    bool first_of_scheme = i > start && i < end && s[i - 1] == ':' && s[i + 1] == '/';
    if (!first_of_scheme) {
      j = i;
      found = true;
      break;
    }
  }
  if (found && j < end && s[j] == '/')
    j++;
  int round = 0, square = 0, curly = 0;
  for (int k = j; k <= end; k++) {
    int *depth = nullptr;
    switch (s[k]) {
    case '(': round++; break;
    case '[': square++; break;
    case '{': curly++; break;
    case ')': depth = &round; break;
    case ']': depth = &square; break;
    case '}': depth = &curly; break;
    default: break;
    }
    if (!depth)
      continue;
    if (*depth == 0)
      return k == start ? k : k - 1;
    (*depth)--;
  }
  return end;
}

// ":" followed by a port of digits not starting with 0, then the end or "/", at position i.
bool port_then_end(const char *s, int n, int i) {
  if (i >= n || s[i] != ':' || i + 1 >= n || !digit_1_to_9(s[i + 1]))
    return false;
  int k = i + 2;
  while (k < n && digit(s[k]))
    k++;
  return k == n || s[k] == '/';
}

// Rejects a ":" that does not start a port, and any "..". It then needs a dot followed by 2 to 4
// lowercase letters that end the text, come before "/" or come before a port; e.g. "a.com:8080/x"
// passes, while "a.c" and "v1.2.3" fail.
bool looks_like_host(const char *s, int n) {
  for (int i = 0; i < n; i++) {
    if (s[i] == ':' && (i + 1 >= n || !digit_1_to_9(s[i + 1])))
      return false;
    if (s[i] == '.' && i + 1 < n && s[i + 1] == '.')
      return false;
  }
  for (int i = 0; i < n; i++) {
    if (s[i] != '.')
      continue;
    int k = i + 1;
    while (k < n && lower(s[k]))
      k++;
    int letters = k - i - 1;
    if (letters < 2 || letters > 4)
      continue;
    if (k == n || s[k] == '/' || port_then_end(s, n, k))
      return true;
  }
  return false;
}

} // namespace

// Printable ASCII from "#" up, minus a few quote and angle marks, so a space, "!" or a double
// quote ends a link.
bool vesk_is_url_byte(unsigned char c) {
  return c >= 35 && c <= 126 && c != '\'' && c != '*' && c != '<' && c != '>' && c != '`';
}

bool vesk_find_url(const char *s, int n, int p, int *out_start, int *out_end) {
  if (!s || p < 0 || p >= n || !vesk_is_url_byte((unsigned char)s[p]))
    return false;
  int start = p;
  for (int q = p;; q--) {
    if (scheme_at(s, n, q) || q - 1 < 0 || !vesk_is_url_byte((unsigned char)s[q - 1])) {
      start = q;
      break;
    }
  }
  int end = p;
  while (end + 1 < n && vesk_is_url_byte((unsigned char)s[end + 1]))
    end++;

  // A leading "-" goes with the punctuation: handed to the browser it would read as an option.
  while (start < end && one_of(s[start], "(),.?[]{}-"))
    start++;
  if (start < end)
    while (end > start && one_of(s[end], ",.?"))
      end--;
  end = cut_unmatched_bracket(s, start, end);

  // The trimmed link must still cover the clicked byte.
  if (end < p || start > p || s[start] == '-')
    return false;
  bool scheme = scheme_at(s, n, start);
  // Without a scheme, any "@" before the last byte refuses the link.
  if (!scheme && start < end)
    for (int i = start; i < end; i++)
      if (s[i] == '@')
        return false;
  int link_length = end - start + 1;
  if (link_length > 5999)
    return false;
  if (!std::memchr(s + start, '.', (size_t)link_length))
    return false;
  if (!scheme && !has_prefix(s, end + 1, start, "www.") && !looks_like_host(s + start, link_length))
    return false;
  *out_start = start;
  *out_end = end;
  return true;
}
