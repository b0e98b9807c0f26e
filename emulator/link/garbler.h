// What a receiver set to one speed makes of bytes sent at another: as many
// byte frames as it samples in the same time, none of them the byte that was
// sent. Every garbled byte has its top bit set, so it is never a control byte
// of the link and never completes a frame. The result depends only on the
// bytes and the speeds, so a test sees the same thing every run.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace velto::emu {

class Garbler {
 public:
  // Appends to out what a receiver at receiverBaud reads of bytes sent at senderBaud.
  void Garble(std::span<const std::uint8_t> bytes, int senderBaud, int receiverBaud,
              std::vector<std::uint8_t>& out);

  void Reset();

 private:
  long long credit_ = 0;    // receiver bit times not yet turned into a byte
  std::uint8_t state_ = 0;  // mixes the bytes into the garbage
};

}  // namespace velto::emu
