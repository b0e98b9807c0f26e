// The hand-over of a frame from a host's call to the worker thread, and the
// printer's answer to it.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "outcome.h"
#include "velto/frame_codec.h"

namespace cabrix {

struct Link;

// What the host's calls and the worker thread share about the frame in hand.
struct HandOver {
  std::array<std::uint8_t, velto::kMaxFrame> transmitFrame{};
  std::atomic<int> transmitLength{0};
  std::atomic<bool> pending{false};        // the frame still has to be sent or answered
  std::atomic<std::uint8_t> attempt{0};    // 0 none; 1 first transmission due; raised per send
  std::atomic<int> transmitResult{0};      // what TransmitBytes returned last
  std::atomic<std::uint8_t> lastAck{0};    // ACK, NAK or 0
  std::atomic<std::uint32_t> deadline{0};  // tick by which the frame is done, answered or not
  std::atomic<bool> cancel{false};         // the host gave the frame up: done at once
  // Reception::framesIn when the printer acknowledged the frame last
  // queued: the frames it sent before it took that frame. ackMarked is
  // cleared when a frame is queued and set by the first ACK that comes
  // once the frame has gone on the line (onLine: from its first
  // transmission until it is done); an ACK before that answers something
  // else.
  std::atomic<std::uint32_t> framesAtAck{0};
  std::atomic<bool> ackMarked{false};
  std::atomic<bool> onLine{false};
  std::atomic<std::uint32_t> renotifyTime{0};
};

// Frames `count` bytes and has the worker send them. kBadArgument bad
// count; kFailed the worker does not run, the last transmission failed or
// the line is lost; else kDone: the frame was sent. Its deadline is set when
// it starts, from the rules in force: every attempt's waits for the modem
// lines, its answer time and pauses, and a second for the worker's cycle;
// the worker ends the frame by then, answered or not.
Outcome QueueFrame(Link& link, const std::uint8_t* text, int count);

// The printer's answer to the frame last queued.
enum class Answer : std::uint8_t {
  kPending = 0,
  kAcknowledged = velto::kACK,
  kRefused = velto::kNAK,
};
Answer AwaitAck(Link& link);

// The host gives up the frame under way (from a thread other than the one
// waiting in QueueFrame): it is not sent again and its answer is not waited
// for (one not yet sent still goes out once); not acknowledged. A frame
// queued later is not affected.
void CancelFrame(Link& link);

}  // namespace cabrix
