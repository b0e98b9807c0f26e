// Reception: every byte the printer sends goes through ParseInput, which
// assembles frames, answers them with ACK or NAK and keeps the good ones in
// the reception buffer until the host takes them.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace cabrix {

struct Link;

inline constexpr int kAssemblySize = 2048;   // FrameAssembly
inline constexpr int kReceptionSize = 8192;  // ReceptionBuffer
inline constexpr int kScratchSize = 3072;    // one PollReceive
inline constexpr int kScratchLimit = 3056;

struct Reception {
  // Receive state, touched only by the worker thread.
  int phase = 0;  // 0 no frame, 1 inside one, 2 one just completed
  bool checkNext = false;
  std::array<std::uint8_t, kAssemblySize> assembly{};
  int assemblyLength = 0;

  // The acknowledged frames, back to back. The worker appends under
  // BufferLock; TakeFrame reads count and position without it.
  std::array<std::uint8_t, kReceptionSize> buffer{};
  std::atomic<int> count{0};
  std::atomic<int> readPos{0};

  // Frames acknowledged into the buffer, and frames taken out of it (a frame
  // too long for its taker counts as taken), since the link opened: the
  // frames still waiting are numbered framesTaken + 1 to framesIn.
  std::atomic<std::uint32_t> framesIn{0};
  std::atomic<std::uint32_t> framesTaken{0};

  // Clears the receive state, FrameAssembly and ReceptionBuffer.
  void Reset();
  // Bytes held in the reception buffer that have not been taken yet.
  int Unread() const { return count.load() - readPos.load(); }
};

void ParseInput(Link& link, const std::uint8_t* bytes, int count);

// 1 when nothing was received, 0 when bytes were received and parsed.
int PollReceive(Link& link);

// Moves the oldest whole frame into area (capacity bytes): its length; 0
// none; -2 it does not fit.
int TakeFrame(Link& link, std::uint8_t* area, int capacity);

// Drops the frames that arrived before the printer acknowledged the frame
// last queued (HandOver::framesAtAck): they cannot be its reply. Returns
// how many; 0 when that frame was not acknowledged.
int DropFramesBeforeAck(Link& link);

}  // namespace cabrix
