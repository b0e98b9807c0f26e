// The printer's side of reception: turns the bytes that arrive from the host
// into events. A frame is STX, body, ETX and a check byte; the check byte is
// the sum modulo 256 of STX to ETX. Outside the check byte, ACK and NAK are
// the host's answers to the printer's last frame and XON/XOFF are dropped;
// any other byte outside a frame is line noise and is ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace velto::emu {

struct LinkEvent {
  enum class Kind {
    Frame,     // an intact frame; text holds its decoded text
    BadFrame,  // a frame whose check byte is wrong, or one too long to hold
    Ack,       // the host acknowledged
    Nak,       // the host refused
  };
  Kind kind;
  std::vector<std::uint8_t> text;
};

class FrameReceiver {
 public:
  // Longest frame kept, STX to check byte; a longer one is refused.
  explicit FrameReceiver(std::size_t maxFrame);

  // Parses bytes in order and appends what they complete to events.
  void Feed(std::span<const std::uint8_t> bytes, std::vector<LinkEvent>& events);

  // Forgets a frame in progress (the line was hung up).
  void Reset();

 private:
  enum class Phase { Idle, InFrame, Overlong };
  std::size_t maxFrame_;
  Phase phase_ = Phase::Idle;
  bool checkNext_ = false;
  std::vector<std::uint8_t> frame_;
};

}  // namespace velto::emu
