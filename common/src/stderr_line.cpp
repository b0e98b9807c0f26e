/*
 * Writes one line to standard error as "who: message", formatting the message into a 1024-byte
 * buffer that cuts anything longer to 1023 characters.
 */
#include "velto/stderr_line.h"

#include <cstdarg>
#include <cstdio>

namespace velto {

void StderrLineV(const char* who, const char* format, va_list args) {
  char line[1024];
  std::vsnprintf(line, sizeof line, format, args);
  std::fprintf(stderr, "%s: %s\n", who, line);
}

void StderrLine(const char* who, const char* format, ...) {
  va_list args;
  va_start(args, format);
  StderrLineV(who, format, args);
  va_end(args);
}

}  // namespace velto
