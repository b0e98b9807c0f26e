#include "velto/stderr_line.h"

#include <cstdarg>
#include <cstdio>

namespace velto {

void StderrLine(const char* who, const char* format, ...) {
  char line[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  std::fprintf(stderr, "%s: %s\n", who, line);
}

}  // namespace velto
