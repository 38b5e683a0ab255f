// Which bytes around a click in one display line form a web address: schemes, "www.", bare host
// names with ports, and the rules that trim punctuation and unmatched brackets off the ends.
#pragma once

// Bytes 35 to 126 except ' * < > and `: a space, a control, "!" or '"' ends a link.
bool vesk_is_url_byte(unsigned char c);

// Looks for a link covering byte p of the `length` bytes at text. On success stores the first and
// last (inclusive) byte of the link and returns true. Never reads outside [0, length); a link that
// would begin with "-" (which a browser takes for an option) is never returned.
bool vesk_find_url(const char *text, int length, int p, int *start, int *end);
