#include "velto/command_exchange.h"

#include <algorithm>
#include <vector>

#include "velto/protocol.h"

namespace velto {

namespace {

// The largest text the serial library hands over, and its terminating zero.
constexpr int kReplySize = 4096 + 1;
// ECFWriteSerial's result for a frame the printer acknowledged, and for one
// it never did.
constexpr int kAcknowledged = 0;
constexpr int kNotAcknowledged = 1;

using Clock = std::chrono::steady_clock;

std::chrono::milliseconds Left(Clock::time_point deadline) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
}

}  // namespace

void CommandExchange::Opened() {
  fresh_ = true;
  outOfStep_ = false;
  probesOwed_ = 0;
  staleProbes_ = 0;
}

bool CommandExchange::DropLeftovers(Exchanged& result) {
  std::vector<char> buffer(kReplySize);
  calls_.drainNotifications();
  for (int n; (n = calls_.read(buffer.data(), kReplySize)) > 0;) {
    bool inStep = false;
    TakeEcho({buffer.data(), static_cast<std::size_t>(n)}, inStep);
    if (inStep) outOfStep_ = false;  // the echo of a probe that came late
    if (++result.leftovers > kMostLeftovers) {
      result.end = ExchangeEnd::kNeverStops;
      return false;
    }
  }
  return true;
}

bool CommandExchange::TakeEcho(std::string_view text, bool& inStep) {
  // The printer answers the probe with a text that begins with it (a reply
  // begins with ".").
  if (!text.starts_with(kSpeedProbe)) return false;
  // An echo nobody here asked for (another host's) says nothing.
  if (probesOwed_ == 0) return true;
  --probesOwed_;
  if (staleProbes_ > 0) {
    --staleProbes_;
  } else {
    inStep = true;
  }
  return true;
}

bool CommandExchange::StepIn(Exchanged& result, std::chrono::milliseconds replyTime) {
  result.stepped = true;
  const int written = calls_.write(kSpeedProbe.data(), static_cast<int>(kSpeedProbe.size()));
  if (written == kAcknowledged || written == kNotAcknowledged) {
    // Not acknowledged, the printer may have taken it all the same: its
    // echo is owed until it comes.
    ++probesOwed_;
  }
  if (Cancelled()) {
    result.end = ExchangeEnd::kCancelled;
    return false;
  }
  if (written != kAcknowledged && written != kNotAcknowledged) {
    result.end = ExchangeEnd::kTransmissionFailed;
    result.failure = calls_.linkFailure();
    return false;
  }
  const auto deadline = Clock::now() + replyTime;
  std::vector<char> buffer(kReplySize);
  for (;;) {
    const int n = calls_.read(buffer.data(), kReplySize);
    if (n > 0) {
      bool inStep = false;
      TakeEcho({buffer.data(), static_cast<std::size_t>(n)}, inStep);
      if (inStep) {
        outOfStep_ = false;
        return true;
      }
      if (++result.leftovers > kMostLeftovers) {
        result.end = ExchangeEnd::kNeverStops;
        return false;
      }
      continue;
    }
    if (Cancelled()) {
      result.end = ExchangeEnd::kCancelled;
      return false;
    }
    if (std::string lost = calls_.linkFailure(); !lost.empty()) {
      result.end = ExchangeEnd::kLinkLost;
      result.failure = std::move(lost);
      return false;
    }
    const auto left = Left(deadline);
    if (n == -2 || left.count() <= 0) {
      result.end = ExchangeEnd::kOutOfStep;
      return false;
    }
    calls_.awaitNotification(std::min(left, kReplyLookAgain));
  }
}

void CommandExchange::Send(std::string_view command, std::chrono::milliseconds replyTime,
                           Exchanged& result) {
  // Every probe still owed went out before this command.
  staleProbes_ = probesOwed_;
  result.written = calls_.write(command.data(), static_cast<int>(command.size()));
  if (Cancelled()) {
    outOfStep_ = true;
    result.end = ExchangeEnd::kCancelled;
    return;
  }
  if (result.written != kAcknowledged) {
    // The printer may have taken it with its acknowledgement lost: a reply
    // may still come.
    outOfStep_ = true;
    result.end = result.written == kNotAcknowledged ? ExchangeEnd::kNotAcknowledged
                                                    : ExchangeEnd::kTransmissionFailed;
    if (result.end == ExchangeEnd::kTransmissionFailed) result.failure = calls_.linkFailure();
    return;
  }
  // What the printer sent before it took the command is not its reply.
  if (calls_.dropEarlier) result.leftovers += std::max(calls_.dropEarlier(), 0);
  const auto deadline = Clock::now() + replyTime;
  std::vector<char> buffer(kReplySize);
  for (;;) {
    const int n = calls_.read(buffer.data(), kReplySize);
    if (n > 0) {
      const std::string_view text(buffer.data(), static_cast<std::size_t>(n));
      bool inStep = false;
      if (TakeEcho(text, inStep)) {
        ++result.leftovers;  // a probe's late echo is no command's reply
        continue;
      }
      result.end = ExchangeEnd::kReply;
      result.reply.assign(text);
      return;
    }
    if (Cancelled()) {
      outOfStep_ = true;
      result.end = ExchangeEnd::kCancelled;
      return;
    }
    if (std::string lost = calls_.linkFailure(); !lost.empty()) {
      outOfStep_ = true;
      result.end = ExchangeEnd::kLinkLost;
      result.failure = std::move(lost);
      return;
    }
    const auto left = Left(deadline);
    // A bad call (-2) will not get better by asking again.
    if (n == -2 || left.count() <= 0) {
      // The reply may still come, after the next command has gone out.
      outOfStep_ = true;
      result.end = ExchangeEnd::kNoReply;
      return;
    }
    calls_.awaitNotification(std::min(left, kReplyLookAgain));
  }
}

Exchanged CommandExchange::Exchange(std::string_view command, std::chrono::milliseconds replyTime) {
  Exchanged result;
  // A reply left over from an earlier exchange is not this command's; a
  // printer that never stops sending them gets no command.
  if (!DropLeftovers(result)) return result;
  if (fresh_ && result.leftovers > 0) {
    // Another host left the printer in the middle of something (a reading
    // it was still sending): it is told to drop it, and whatever it still
    // sends is stepped over before the command goes out.
    result.interrupted = true;
    Exchanged interruption;
    Send(kInterruptCommand, replyTime, interruption);
    result.leftovers += interruption.leftovers;
    if (interruption.end == ExchangeEnd::kCancelled) {
      result.end = ExchangeEnd::kCancelled;
      return result;
    }
    outOfStep_ = true;
  }
  fresh_ = false;
  if (outOfStep_ && command == kInterruptCommand) {
    // Stopping the printer cannot wait for it to step in; its reply would
    // be told from an earlier one only after the probe, so none is given.
    Send(command, std::chrono::milliseconds(0), result);
    if (result.written == kAcknowledged && result.end != ExchangeEnd::kCancelled) {
      outOfStep_ = true;
      result.end = ExchangeEnd::kReplyUnknown;
      result.reply.clear();
    }
    return result;
  }
  if (outOfStep_ && !StepIn(result, replyTime)) return result;
  Send(command, replyTime, result);
  return result;
}

}  // namespace velto
