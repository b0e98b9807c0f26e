#include "link/line_noise.h"

#include "velto/frame_codec.h"

namespace velto::emu {

// Draws bytes until count have been kept, skipping STX, ETX, ACK and NAK, so noise never starts,
// ends or answers a frame.
void LineNoise::Append(std::size_t count, std::vector<std::uint8_t>& out) {
  while (count > 0) {
    const auto b = static_cast<std::uint8_t>(random_() & 0xFFu);
    if (b == kSTX || b == kETX || b == kACK || b == kNAK) continue;
    out.push_back(b);
    --count;
  }
}

}  // namespace velto::emu
