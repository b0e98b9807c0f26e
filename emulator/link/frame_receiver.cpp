/*
 * Turns the host's bytes into link events one byte at a time. A partial frame is kept across calls
 * to Feed, so a frame may arrive split over any number of reads. Reset forgets that frame and any
 * pending check byte.
 */
#include "link/frame_receiver.h"

#include "velto/frame_codec.h"

namespace velto::emu {

FrameReceiver::FrameReceiver(std::size_t maxFrame) : maxFrame_(maxFrame) {
  frame_.reserve(maxFrame);
}

void FrameReceiver::Reset() {
  phase_ = Phase::Idle;
  checkNext_ = false;
  frame_.clear();
}

void FrameReceiver::Feed(std::span<const std::uint8_t> bytes, std::vector<LinkEvent>& events) {
  for (const std::uint8_t c : bytes) {
    // The byte after an ETX is always taken as the check byte, whatever its value, so a check byte
    // that equals ACK, NAK or STX is never read as one of those.
    if (checkNext_) {
      checkNext_ = false;
      if (phase_ == Phase::InFrame) {
        frame_.push_back(c);
        // The sum is taken over STX to ETX, which is all of frame_ except the check byte just
        // appended.
        const bool intact = CheckByte(std::span(frame_).first(frame_.size() - 1)) == c;
        if (intact) {
          events.push_back({LinkEvent::Kind::Frame, DecodeText(frame_)});
        } else {
          events.push_back({LinkEvent::Kind::BadFrame, {}});
        }
      } else if (phase_ == Phase::Overlong) {
        events.push_back({LinkEvent::Kind::BadFrame, {}});
      }
      Reset();
      continue;
    }
    switch (c) {
      case kACK:
        events.push_back({LinkEvent::Kind::Ack, {}});
        continue;
      case kNAK:
        events.push_back({LinkEvent::Kind::Nak, {}});
        continue;
      case kXON:
      case kXOFF:
        continue;
      case kSTX:
        phase_ = Phase::InFrame;
        frame_.assign(1, kSTX);
        continue;
      default:
        break;
    }
    if (phase_ == Phase::Idle) continue;  // noise between frames
    if (phase_ == Phase::InFrame) {
      // Room is kept for the check byte.
      if (frame_.size() + 1 < maxFrame_) {
        frame_.push_back(c);
      } else {
        // With maxFrame 8, STX and up to six more bytes are kept, so the ETX is the seventh and
        // the check byte the eighth. A longer body turns Overlong, and its check byte then gives
        // BadFrame.
        phase_ = Phase::Overlong;
        frame_.clear();
      }
    }
    if (c == kETX) checkNext_ = true;
  }
}

}  // namespace velto::emu
