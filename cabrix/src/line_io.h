// The line level: bytes out to the printer while watching the modem lines,
// bytes in with the line's errors.
#pragma once

#include <cstdint>
#include <string>

namespace cabrix {

struct Link;

// Line level. TransmitBytes: count when all were written, -1 on failure,
// with the reason in *why when given (a modem line that stayed off, the
// device's failure). Its waits for the modem lines end by `deadline` (a
// tick; 0 none) at the latest, and at the stop request unless
// `finishOnStop`: an answer to a frame the host may already hold is sent
// before the link closes.
// ReceiveBytes: bytes stored (a zero follows), -1 on port failure, 0 when a
// line error dropped the batch.
int TransmitBytes(Link& link, const std::uint8_t* bytes, int count, std::string* why = nullptr,
                  std::uint32_t deadline = 0, bool finishOnStop = false);
int ReceiveBytes(Link& link, std::uint8_t* buffer, int limit);

}  // namespace cabrix
