// The suggested name of a saved log, from the character's name, the date and the format.
#include "app/log_file_name.h"

#include <cstring>
#include <initializer_list>
#include <strings.h>

void vesk_suggested_log_name(const char *character, std::time_t when, bool plain_text, vesk_fixed_text &name) {
  name.clear();
  // Sixty characters of a name are plenty, and leave the date and the extension whole.
  for (const char *p = character ? character : ""; *p && name.length < 60; p++) {
    const char c = *p;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_')
      name.append_char(c);
  }
  if (!name.length)
    name.append("quorveth");
  std::tm local = {};
  localtime_r(&when, &local);
  name.appendf("-%04d-%02d-%02d%s", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, plain_text ? ".txt" : ".html");
}

bool vesk_log_name_for_format(const char *current, bool plain_text, vesk_fixed_text &name) {
  name.set(current ? current : "");
  const char *wanted = plain_text ? ".txt" : ".html";
  for (const char *extension : {".html", ".txt"}) {
    const int n = (int)std::strlen(extension);
    if (name.length > n && !strcasecmp(name.data + name.length - n, extension)) {
      if (!strcasecmp(extension, wanted))
        return false;
      name.length -= n;
      name.data[name.length] = 0;
      name.append(wanted);
      return true;
    }
  }
  return false;
}
