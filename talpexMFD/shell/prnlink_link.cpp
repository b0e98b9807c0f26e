/*
 * Forwards each command-link call to the prnlink library, taking a nonzero open result as success.
 */
#include "prnlink_link.h"

#include <prnlink.h>

#include "velto/cp1252.h"

namespace talpex::shell {

bool PrnLink::open(int port, int timeout, int baud) {
  return AbrePorta(port, timeout, baud) != 0;
}

void PrnLink::send(const char* command, std::uint8_t reply[256]) {
  EnviaComando(command, reply);
}

void PrnLink::close(int port) {
  FechaPorta(port);
}

std::string PrnLink::lastFailure() {
  char text[512];
  UltimaFalha(text, sizeof text);
  // Converted from Windows-1252, so callers get UTF-8.
  return velto::Cp1252ToUtf8(text);
}

}  // namespace talpex::shell
