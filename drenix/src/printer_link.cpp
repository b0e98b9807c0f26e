#include "printer_link.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "platform.h"

namespace drenix {
namespace {

// Link settings: a printer acknowledges a frame at once, so two seconds
// cover its answer; a frame goes out at most three times.
constexpr int kConnectSeconds = 2;
constexpr int kAckSeconds = 2;
constexpr int kAttempts = 3;
constexpr int kLogKilobytes = 500;

// How long a printer may take to produce a block after acknowledging the
// command. The serial library's notification ends the wait as soon as the
// reply has arrived; the library is asked again at least this often anyway.
constexpr std::chrono::seconds kReplyTime{10};
constexpr std::chrono::milliseconds kLookAgain{100};

// More frames than a printer ever leaves behind after an exchange.
constexpr int kMostLeftovers = 1000;

// The largest text the serial library hands over, and its terminating zero.
constexpr int kReplySize = 4096 + 1;

}  // namespace

bool PrinterLink::Open(int port, int baud, const char* id) {
  lib_.setTempoAck(kAckSeconds, id);
  lib_.setTimeConexao(kConnectSeconds, kAttempts, id);
  // Before the link opens, so that its first notification already comes here.
  lib_.getMessageOn(TheNotifications().WriteEnd(), id);
  // Error dialogs stay off: failures reach the host as results.
  return lib_.open(port, baud, kConnectSeconds, kLogKilobytes, 0, id) == 0;
}

int PrinterLink::FindSpeed() {
  return lib_.getBaudRate();
}

std::optional<std::string> PrinterLink::Exchange(std::string_view command, const char* id) {
  std::vector<char> buffer(kReplySize);
  // A reply left over from an earlier exchange is not this command's; a
  // printer that never stops sending them gets no command.
  TheNotifications().Drain();
  int leftovers = 0;
  while (lib_.read(buffer.data(), kReplySize, id) > 0) {
    if (++leftovers > kMostLeftovers) return std::nullopt;
  }
  if (lib_.write(command.data(), static_cast<int32_t>(command.size()), id) != 0) {
    return std::nullopt;
  }
  const auto deadline = std::chrono::steady_clock::now() + kReplyTime;
  for (;;) {
    const int32_t n = lib_.read(buffer.data(), kReplySize, id);
    if (n > 0) return std::string(buffer.data(), static_cast<std::size_t>(n));
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (n == -2 || left.count() <= 0) return std::nullopt;
    TheNotifications().Wait(std::min(left, kLookAgain));
  }
}

void PrinterLink::Close() {
  lib_.close();
}

}  // namespace drenix
