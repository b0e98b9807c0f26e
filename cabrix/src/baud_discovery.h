// The search for the printer's line speed: a probe frame at each speed in
// turn until the printer echoes it.
#pragma once

#include <optional>

namespace cabrix {

struct Link;

// The speed found, 0 none; nothing when the port failed or there is none.
std::optional<int> DiscoverBaud(Link& link, int port);

}  // namespace cabrix
