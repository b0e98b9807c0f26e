// One command exchanged for the printer's reply over the serial library, as
// the command link (prnlink) and the capture library (drenix) both do it.
//
// A reply is the printer's own answer to that very command, never an
// earlier one:
// - frames left over from an earlier exchange are dropped before the
//   command goes out, and so are the frames that arrived before the printer
//   acknowledged it (a printer answers a command only after taking it);
// - a link that found frames waiting before its first command (another
//   host's reading that the printer was still sending) first tells the
//   printer to drop that reading (the interruption) and then steps in with
//   it, as below;
// - after an exchange whose reply may still come (no reply in time, a
//   command given up, one the printer may have taken without its
//   acknowledgement reaching us), the link is out of step: before the next
//   command it sends the speed probe, whose echo is the one reply that can
//   be told from every other, and drops every frame until that echo. The
//   printer answers in order, so every late reply comes before it. A probe
//   whose echo does not come in the reply time leaves the link out of step,
//   and the command is not sent. The interruption alone goes out at once
//   on a link out of step (stopping the printer cannot wait), and no reply
//   is given for it.
// On a link that stays in step, nothing but the command goes out.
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
  // CabrixDropEarlierFrames: drops the frames received before the printer
  // acknowledged the last write; none (a serial library without it): none
  // are told apart.
  std::function<int()> dropEarlier;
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
  kOutOfStep,           // an earlier reply may still come and the printer did not echo the
                        // probe in time: the command was not sent
  kNotAcknowledged,     // sent, never acknowledged (a NAK, or no answer to any attempt)
  kTransmissionFailed,  // the command did not go out (`failure` says why when it can)
  kLinkLost,            // the line was lost while the reply was awaited
  kNoReply,             // acknowledged, and no reply within the reply time
  kCancelled,           // the host gave it up before the reply came
  kReplyUnknown,        // the interruption, sent at once on a link out of step: the printer
                        // took it, and its reply cannot be told from an earlier one
};

struct Exchanged {
  ExchangeEnd end = ExchangeEnd::kNoReply;
  std::string reply;         // kReply: the reply's text
  std::string failure;       // kTransmissionFailed, kLinkLost: the serial library's words
  int leftovers = 0;         // frames dropped that were not this command's reply
  int written = 0;           // what ECFWriteSerial returned for the command
  bool interrupted = false;  // the interruption went out first (another host's reading)
  bool stepped = false;      // the probe went out first (the link was out of step)
};

// More frames than a printer ever leaves behind after an exchange.
inline constexpr int kMostLeftovers = 1000;
// The wait for the reply looks at the library at least this often: a line
// lost while it waits ends it within this time.
inline constexpr std::chrono::milliseconds kReplyLookAgain{100};

// The exchanges of one open link, in order.
class CommandExchange {
 public:
  CommandExchange() = default;
  explicit CommandExchange(SerialCalls calls) : calls_(std::move(calls)) {}

  // The link has just opened: nothing is owed, and frames found before the
  // first command are another host's.
  void Opened();

  // Exchanges `command` (ESC first). Deadline, set when the call starts:
  // when the link is out of step, the probe's write and `replyTime` for its
  // echo; then the serial library's own for the write (its attempts and
  // answer time), then `replyTime` for the reply. Nothing the printer sends
  // moves it, and a lost line or the host's giving up
  // (SerialCalls::cancelled) ends a wait within kReplyLookAgain.
  Exchanged Exchange(std::string_view command, std::chrono::milliseconds replyTime);

  // An earlier reply may still come: the next exchange steps in first.
  bool outOfStep() const { return outOfStep_; }

 private:
  // Frames waiting now are dropped; false (end set) when they never stop.
  bool DropLeftovers(Exchanged& result);
  // Sends the probe and drops frames up to the echo of every probe owed.
  bool StepIn(Exchanged& result, std::chrono::milliseconds replyTime);
  bool Cancelled() const { return calls_.cancelled && calls_.cancelled(); }

  // Writes a command of the host's (not the probe) and waits for its reply
  // until `replyTime` after the printer took it.
  void Send(std::string_view command, std::chrono::milliseconds replyTime, Exchanged& result);
  // A frame just read: true when it is the echo of a probe, which is then
  // no longer owed (and is never a command's reply). Sets inStep when it
  // is the echo of a probe of ours sent after the host's last command.
  bool TakeEcho(std::string_view text, bool& inStep);

  SerialCalls calls_;
  bool fresh_ = true;       // no command since the link opened
  bool outOfStep_ = false;  // an earlier reply may still come
  // Probes the printer may have taken whose echo has not come, and how many
  // of them went out before the host's last command: their echo says
  // nothing about that command's reply.
  int probesOwed_ = 0;
  int staleProbes_ = 0;
};

}  // namespace velto
