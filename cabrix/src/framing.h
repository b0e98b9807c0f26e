// Reception: every byte the printer sends goes through ParseInput, which
// assembles frames, answers them with ACK or NAK and keeps the good ones in
// the reception buffer until the host takes them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cabrix {

inline constexpr int kAssemblySize = 2048;   // FrameAssembly
inline constexpr int kReceptionSize = 8192;  // ReceptionBuffer
inline constexpr int kScratchSize = 3072;    // one PollReceive
inline constexpr int kScratchLimit = 3056;

// Clears the receive state, FrameAssembly and ReceptionBuffer.
void ResetReception();

void ParseInput(const std::uint8_t* bytes, int count);

// 1 when nothing was received, 0 when bytes were received and parsed.
int PollReceive();

// Moves the oldest whole frame into area (capacity bytes): its length; 0
// none; -2 it does not fit.
int TakeFrame(std::uint8_t* area, int capacity);

// Bytes held in the reception buffer that have not been taken yet.
int UnreadBytes();
int ReceptionCount();

}  // namespace cabrix
