// Keeps the emulator's output to the line's speed: a byte takes ten bit times
// (start, eight data bits, stop). Times are deadlines on a steady clock, so
// waking a little late never adds up over a long frame.
#pragma once

#include <chrono>
#include <cstddef>

namespace velto::emu {

class Pacer {
 public:
  using Clock = std::chrono::steady_clock;

  // A disabled pacer lets everything go at once.
  Pacer(int baud, bool enabled);

  bool enabled() const { return enabled_; }
  Clock::duration WireTime(std::size_t bytes) const;

  // Bytes handed to the line in one go: about two milliseconds of the line.
  std::size_t ChunkSize() const;

  // Bytes from the host came in at now: they finish arriving a wire time later.
  void Received(std::size_t bytes, Clock::time_point now);

  // The earliest moment the next bytes can go out: the line is free and
  // whatever the host sent has wholly arrived.
  Clock::time_point NextStart(Clock::time_point now) const;

  // Bytes went out at start; the line is busy with them for their wire time.
  void Sent(std::size_t bytes, Clock::time_point start);

  // When the last byte sent has left the line.
  Clock::time_point LineFree(Clock::time_point now) const;

  // When what the host sent so far has wholly arrived: now at the latest
  // when pacing is off (or that moment has passed), else later.
  Clock::time_point InputEnd(Clock::time_point now) const;

  void Reset();

 private:
  bool enabled_;
  std::chrono::nanoseconds byteTime_;
  Clock::time_point outputFree_{};
  Clock::time_point inputEnd_{};
};

}  // namespace velto::emu
