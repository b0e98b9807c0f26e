// The progress of a capture on one line of standard error, redrawn in place:
// blocks, bytes, rate and time elapsed. Shown only on a terminal.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace talpex::cli {

// The line itself: "352 blocks  41.2 KB  3.4 KB/s  0:12".
std::string ProgressText(std::size_t blocks, std::size_t bytes, double seconds);

class ProgressLine {
 public:
  explicit ProgressLine(bool shown);
  // One more block, of this many bytes in the file.
  void Block(std::size_t bytes);
  // Ends the line (when anything was shown).
  void Finish();

 private:
  using Clock = std::chrono::steady_clock;
  void Draw();

  bool shown_;
  std::size_t blocks_ = 0;
  std::size_t bytes_ = 0;
  Clock::time_point start_ = Clock::now();
  Clock::time_point lastDraw_{};
};

}  // namespace talpex::cli
