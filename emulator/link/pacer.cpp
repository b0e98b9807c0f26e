/*
 * Tracks two deadlines on the steady clock: when the emulator's output has left the line, and when
 * the host's input has finished arriving. Each moves on by ten bit times per byte. When pacing is
 * off, or the speed is not positive, the time queries return now.
 */
#include "link/pacer.h"

#include <algorithm>

namespace velto::emu {

namespace {
constexpr long long kBitsPerByte = 10;
}

Pacer::Pacer(int baud, bool enabled)
    : enabled_(enabled && baud > 0),
      byteTime_(baud > 0 ? std::chrono::nanoseconds(kBitsPerByte * 1'000'000'000LL / baud)
                         : std::chrono::nanoseconds(0)) {}

Pacer::Clock::duration Pacer::WireTime(std::size_t bytes) const {
  return byteTime_ * static_cast<long long>(bytes);
}

std::size_t Pacer::ChunkSize() const {
  if (!enabled_ || byteTime_.count() == 0) return static_cast<std::size_t>(-1);
  // This is integer division. At 9600 two milliseconds hold 1 byte, and at 38400 (260,416 ns a
  // byte) they hold 7. The max keeps the chunk at 1 byte or more.
  const auto perTwoMs = std::chrono::nanoseconds(std::chrono::milliseconds(2)) / byteTime_;
  return std::max<std::size_t>(1, static_cast<std::size_t>(perTwoMs));
}

void Pacer::Received(std::size_t bytes, Clock::time_point now) {
  if (!enabled_) return;
  // Reads that come in back to back queue behind one another: the max starts a new burst no
  // earlier than the previous one ends.
  inputEnd_ = std::max(inputEnd_, now) + WireTime(bytes);
}

Pacer::Clock::time_point Pacer::NextStart(Clock::time_point now) const {
  if (!enabled_) return now;
  return std::max({now, outputFree_, inputEnd_});
}

void Pacer::Sent(std::size_t bytes, Clock::time_point start) {
  if (!enabled_) return;
  // A send started before the line is free is booked after the bytes already on it.
  outputFree_ = std::max(outputFree_, start) + WireTime(bytes);
}

Pacer::Clock::time_point Pacer::LineFree(Clock::time_point now) const {
  if (!enabled_) return now;
  return std::max(now, outputFree_);
}

Pacer::Clock::time_point Pacer::InputEnd(Clock::time_point now) const {
  if (!enabled_) return now;
  return inputEnd_;
}

void Pacer::Reset() {
  outputFree_ = {};
  inputEnd_ = {};
}

}  // namespace velto::emu
