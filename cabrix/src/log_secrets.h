// Some commands carry a secret (the technician password of command 34):
// the log keeps such a frame with the secret's bytes replaced by "*".
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace cabrix {

// The frame as it may be logged: the same bytes, or a copy with the secret
// masked (its check byte kept as sent).
std::vector<std::uint8_t> FrameForLog(std::span<const std::uint8_t> frame);

}  // namespace cabrix
