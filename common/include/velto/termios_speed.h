// The line speeds a POSIX terminal is set to, as the codes termios takes.
// Only the POSIX builds include this.
#pragma once

#include <termios.h>

#include <algorithm>
#include <array>
#include <optional>

#include "velto/protocol.h"

namespace velto {

struct TermiosSpeed {
  int baud;
  speed_t code;
};

inline constexpr std::array kTermiosSpeeds = {
    TermiosSpeed{110, B110},     TermiosSpeed{300, B300},       TermiosSpeed{600, B600},
    TermiosSpeed{1200, B1200},   TermiosSpeed{2400, B2400},     TermiosSpeed{4800, B4800},
    TermiosSpeed{9600, B9600},   TermiosSpeed{19200, B19200},   TermiosSpeed{38400, B38400},
    TermiosSpeed{57600, B57600}, TermiosSpeed{115200, B115200}, TermiosSpeed{230400, B230400},
};

// The code of a speed; none for a speed termios does not name.
constexpr std::optional<speed_t> TermiosCodeOf(int baud) {
  for (const auto& s : kTermiosSpeeds) {
    if (s.baud == baud) return s.code;
  }
  return std::nullopt;
}

// The speed of a code; 0 for a code not in the table.
constexpr int BaudOfTermiosCode(speed_t code) {
  for (const auto& s : kTermiosSpeeds) {
    if (s.code == code) return s.baud;
  }
  return 0;
}

// A printer runs at every line speed.
static_assert(std::ranges::all_of(kLineSpeeds,
                                  [](int baud) { return TermiosCodeOf(baud).has_value(); }));

}  // namespace velto
