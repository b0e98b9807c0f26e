// A text as the serial library's log shows the bytes of a frame: "<2E><33>...",
// for the tests that look for a command, or make sure one is absent, in that log.
#pragma once

#include <cstdio>
#include <string>

namespace talpex::shell::testing {

inline std::string LogHex(const std::string& bytes) {
  std::string out;
  char cell[8];
  for (unsigned char b : bytes) {
    std::snprintf(cell, sizeof cell, "<%02X>", b);
    out += cell;
  }
  return out;
}

}  // namespace talpex::shell::testing
