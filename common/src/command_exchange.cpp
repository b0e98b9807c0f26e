#include "velto/command_exchange.h"

#include <algorithm>
#include <vector>

namespace velto {

namespace {

// The largest text the serial library hands over, and its terminating zero.
constexpr int kReplySize = 4096 + 1;
// ECFWriteSerial's result for a frame the printer acknowledged, and for one
// it never did.
constexpr int kAcknowledged = 0;
constexpr int kNotAcknowledged = 1;

using Clock = std::chrono::steady_clock;

}  // namespace

Exchanged ExchangeCommand(const SerialCalls& calls, std::string_view command,
                          std::chrono::milliseconds replyTime) {
  Exchanged result;
  std::vector<char> buffer(kReplySize);
  // A reply left over from an earlier exchange is not this command's; a
  // printer that never stops sending them gets no command.
  calls.drainNotifications();
  while (calls.read(buffer.data(), kReplySize) > 0) {
    if (++result.leftovers > kMostLeftovers) {
      result.end = ExchangeEnd::kNeverStops;
      return result;
    }
  }
  const auto cancelled = [&calls] { return calls.cancelled && calls.cancelled(); };
  result.written = calls.write(command.data(), static_cast<int>(command.size()));
  if (cancelled()) {
    result.end = ExchangeEnd::kCancelled;
    return result;
  }
  if (result.written != kAcknowledged) {
    result.end = result.written == kNotAcknowledged ? ExchangeEnd::kNotAcknowledged
                                                    : ExchangeEnd::kTransmissionFailed;
    if (result.end == ExchangeEnd::kTransmissionFailed) result.failure = calls.linkFailure();
    return result;
  }
  const auto deadline = Clock::now() + replyTime;
  for (;;) {
    const int n = calls.read(buffer.data(), kReplySize);
    if (n > 0) {
      result.end = ExchangeEnd::kReply;
      result.reply.assign(buffer.data(), static_cast<std::size_t>(n));
      return result;
    }
    if (cancelled()) {
      result.end = ExchangeEnd::kCancelled;
      return result;
    }
    if (std::string lost = calls.linkFailure(); !lost.empty()) {
      result.end = ExchangeEnd::kLinkLost;
      result.failure = std::move(lost);
      return result;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // A bad call (-2) will not get better by asking again.
    if (n == -2 || left.count() <= 0) {
      result.end = ExchangeEnd::kNoReply;
      return result;
    }
    calls.awaitNotification(std::min(left, kReplyLookAgain));
  }
}

}  // namespace velto
