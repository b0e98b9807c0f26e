/*
 * Maps each CommandLink call onto one prnlink library call, turning the reply buffer and the
 * failure text into strings.
 */
#include "link/prnlink_link.h"

#include <prnlink.h>

#include <cstdint>

#include "velto/cp1252.h"

namespace talpex {

bool PrnLink::open(int port, int timeout, int baud) {
  return AbrePorta(port, timeout, baud) != 0;
}

std::string PrnLink::send(const std::string& command) {
  // The library's reply buffer: its length first, then the characters.
  std::uint8_t reply[256] = {};
  EnviaComando(command.c_str(), reply);
  // The first byte counts the characters after it, at most 255, so the copy stays within the 256
  // bytes.
  return std::string(reinterpret_cast<const char*>(reply) + 1, reply[0]);
}

void PrnLink::close(int port) {
  FechaPorta(port);
}

std::string PrnLink::lastFailure() {
  char text[512] = {};
  UltimaFalha(text, sizeof text);
  return velto::Cp1252ToUtf8(text);
}

}  // namespace talpex
