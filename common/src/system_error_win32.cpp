// The C runtime's error texts (it has them in one language only).
#include <string.h>

#include "velto/system_error.h"

namespace velto {

std::string SystemErrorTextIn(int error, const char* /*localeName*/) {
  char buffer[256];
  if (strerror_s(buffer, sizeof buffer, error) != 0) return "erro " + std::to_string(error);
  return buffer;
}

}  // namespace velto
