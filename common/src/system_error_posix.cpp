// The C library's error texts in a named locale, without touching the
// process's own locale.
#include <locale.h>
#include <string.h>

#include "velto/system_error.h"

namespace velto {

std::string SystemErrorTextIn(int error, const char* localeName) {
  locale_t locale = newlocale(LC_MESSAGES_MASK | LC_CTYPE_MASK, localeName, locale_t{});
  if (locale == locale_t{}) {
    char buffer[256];
    return strerror_r(error, buffer, sizeof buffer);  // GNU: the text, maybe not in buffer
  }
  std::string text = strerror_l(error, locale);
  freelocale(locale);
  return text;
}

}  // namespace velto
