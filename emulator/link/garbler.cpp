#include "link/garbler.h"

namespace velto::emu {

void Garbler::Garble(std::span<const std::uint8_t> bytes, int senderBaud, int receiverBaud,
                     std::vector<std::uint8_t>& out) {
  if (senderBaud <= 0 || receiverBaud <= 0) return;  // nothing sensible is sampled at all
  for (const std::uint8_t b : bytes) {
    // One byte sent lasts 10 / senderBaud seconds; the receiver frames one
    // byte every 10 / receiverBaud seconds of it.
    credit_ += receiverBaud;
    state_ = static_cast<std::uint8_t>(state_ * 31u + b + 0x5Bu);
    while (credit_ >= senderBaud) {
      credit_ -= senderBaud;
      state_ = static_cast<std::uint8_t>(state_ * 17u + 0x3Du);
      out.push_back(static_cast<std::uint8_t>(0x80u | state_));
    }
  }
}

void Garbler::Reset() {
  credit_ = 0;
  state_ = 0;
}

}  // namespace velto::emu
