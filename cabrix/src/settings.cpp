#include "settings.h"

#include <string_view>

namespace cabrix {

Settings& S() {
  static Settings& settings = *new Settings;  // outlives a worker still running at exit
  return settings;
}

int NotifyMessage() {
  // FNV-1a of the registered name, folded into the range of registered
  // window messages.
  static const int number = [] {
    std::uint32_t h = 2166136261u;
    for (char c : std::string_view("VELTO-SERIAL")) {
      h ^= static_cast<std::uint8_t>(c);
      h *= 16777619u;
    }
    return static_cast<int>(0xC000u + (h % 0x4000u));
  }();
  return number;
}

}  // namespace cabrix
