// Ticks (milliseconds, wrapping at 2^32) compared as deadlines.
#pragma once

#include <cstdint>

namespace cabrix {

// Tick comparisons that survive the tick's wrap-around.
inline bool Reached(std::uint32_t now, std::uint32_t deadline) {
  return static_cast<std::int32_t>(now - deadline) >= 0;
}

// Milliseconds from now to a deadline, 0 once it is reached.
inline std::uint32_t Until(std::uint32_t now, std::uint32_t deadline) {
  return Reached(now, deadline) ? 0 : deadline - now;
}

}  // namespace cabrix
