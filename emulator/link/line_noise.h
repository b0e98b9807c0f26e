// Noise bytes as a poor line puts them between frames: any byte but those
// that start or end a frame or answer one (STX, ETX, ACK, NAK), XON and XOFF
// included. The sequence is the same every run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace velto::emu {

class LineNoise {
 public:
  void Append(std::size_t count, std::vector<std::uint8_t>& out);

 private:
  std::minstd_rand random_{20061115u};
};

}  // namespace velto::emu
