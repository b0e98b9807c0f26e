// One command exchanged for the printer's reply over the serial library, as
// the command link (prnlink) and the capture library (drenix) both do it:
// frames left over from an earlier command are dropped, the command is sent
// and acknowledged, and the printer's next frame is its reply.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace velto {

// The serial library's calls an exchange makes, bound to the library the
// host linked or loaded, and the host's wait for its notification.
struct SerialCalls {
  std::function<int(const char* text, int count)> write;  // ECFWriteSerial
  std::function<int(char* buffer, int size)> read;        // ECFReadSerial
  // CabrixLinkFailure (Windows-1252); empty while nothing failed.
  std::function<std::string()> linkFailure;
  // Forgets notifications that came before the command.
  std::function<void()> drainNotifications;
  // Waits for a notification of the serial library, at most `most`.
  std::function<void(std::chrono::milliseconds most)> awaitNotification;
  // True once the host has given the exchange up (none: never).
  std::function<bool()> cancelled;
};

// How an exchange ended.
enum class ExchangeEnd {
  kReply,               // the printer's reply came
  kNeverStops,          // the printer kept sending frames: the command was not sent
  kNotAcknowledged,     // sent, never acknowledged (a NAK, or no answer to any attempt)
  kTransmissionFailed,  // the command did not go out (`failure` says why when it can)
  kLinkLost,            // the line was lost while the reply was awaited
  kNoReply,             // acknowledged, and no reply within the reply time
  kCancelled,           // the host gave it up before the reply came
};

struct Exchanged {
  ExchangeEnd end = ExchangeEnd::kNoReply;
  std::string reply;    // kReply: the reply's text
  std::string failure;  // kTransmissionFailed, kLinkLost: the serial library's words
  int leftovers = 0;    // frames dropped before the command was sent
  int written = 0;      // what ECFWriteSerial returned
};

// More frames than a printer ever leaves behind after an exchange.
inline constexpr int kMostLeftovers = 1000;
// The wait for the reply looks at the library at least this often: a line
// lost while it waits ends it within this time.
inline constexpr std::chrono::milliseconds kReplyLookAgain{100};

// Exchanges `command` (ESC first). The deadline is set when the call
// starts: the serial library's own for the write (its attempts and answer
// time), then `replyTime` for the reply; nothing the printer sends moves
// it, and a lost line or the host's giving up (SerialCalls::cancelled) ends
// the wait within kReplyLookAgain.
Exchanged ExchangeCommand(const SerialCalls& calls, std::string_view command,
                          std::chrono::milliseconds replyTime);

}  // namespace velto
