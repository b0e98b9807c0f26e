#include "baud_discovery.h"

#include <array>
#include <cstring>
#include <mutex>

#include "framing.h"
#include "hand_over.h"
#include "link.h"
#include "log.h"
#include "platform.h"
#include "port_reporting.h"
#include "text_format.h"
#include "velto/protocol.h"
#include "worker.h"

namespace cabrix {

namespace {

// The order the discovery tries the speeds in: the fastest first, then the
// others from the slowest up.
constexpr auto kDiscoveryOrder = [] {
  std::array<int, velto::kLineSpeeds.size()> order{};
  order[0] = velto::kLineSpeeds.back();
  for (std::size_t i = 0; i + 1 < velto::kLineSpeeds.size(); ++i) {
    order[i + 1] = velto::kLineSpeeds[i];
  }
  return order;
}();

// Frames dropped at most before each probe of the baud discovery.
constexpr int kMostDropped = 50;

// The discovery's rules in force over a scope.
class ProbeRules {
 public:
  ProbeRules(WorkerState& worker, const LineRules& rules) : worker_(worker) {
    std::lock_guard g(worker_.rulesMutex);
    worker_.probeRules = rules;
  }
  ~ProbeRules() {
    std::lock_guard g(worker_.rulesMutex);
    worker_.probeRules.reset();
  }
  ProbeRules(const ProbeRules&) = delete;
  ProbeRules& operator=(const ProbeRules&) = delete;

 private:
  WorkerState& worker_;
};

}  // namespace

std::optional<int> DiscoverBaud(Link& link, int port) {
  if (port == 0) return std::nullopt;
  const int index = port - 1;
  Settings& s = link.settings;
  if (s.currentBaud.load() == 0) s.currentBaud = 9600;
  const int saved = s.currentBaud.load();
  std::size_t start = 0;
  for (std::size_t i = 0; i < kDiscoveryOrder.size(); ++i) {
    if (kDiscoveryOrder[i] == saved) start = i;
  }
  if (!ReportBaud(link, index, static_cast<std::uint32_t>(saved))) return std::nullopt;

  // The probes go out once each, with the shortest answer time and without
  // a look at the modem lines; the host's settings stay as they are.
  const ProbeRules probing(link.worker, {s.connectTime.load(), 1, 1, false, false});
  const int passes = start == 0 ? 1 : 2;
  int wrapped = 0;
  std::size_t next = start;
  int baud = saved;
  std::optional<int> result = 0;
  for (;;) {
    LogNotice(link,
              Format("Tentando descobrir a velocidade serial: %u", static_cast<unsigned>(baud)));
    std::uint8_t area[511];
    // What the printer sent before is dropped - though not for ever, when
    // it never stops sending.
    for (int dropped = 0; dropped < kMostDropped && TakeFrame(link, area, sizeof area) > 0;
         ++dropped) {
      WakeWorker(link);
      SleepMs(100);
    }
    int taken = 0;
    const auto* probe = reinterpret_cast<const std::uint8_t*>(velto::kSpeedProbe.data());
    const int probeLength = static_cast<int>(velto::kSpeedProbe.size());
    if (QueueFrame(link, probe, probeLength) == Outcome::kDone) {
      Answer ack = Answer::kPending;
      while ((ack = AwaitAck(link)) == Answer::kPending) {
      }
      if (ack == Answer::kAcknowledged) {
        for (int i = 0; i < 20 && taken == 0; ++i) {
          SleepMs(100);
          taken = TakeFrame(link, area, sizeof area);
        }
        if (taken != 0) WakeWorker(link);
      }
    }
    if (taken > probeLength &&
        std::memcmp(area + 1, velto::kSpeedProbe.data(), velto::kSpeedProbe.size()) == 0) {
      LogNotice(link, Format("velocidade detectada = %u", static_cast<unsigned>(baud)));
      s.currentBaud = baud;
      return baud;
    }
    if (next == kDiscoveryOrder.size()) {
      if (wrapped == 1) break;
      wrapped = 1;
      next = 0;
    }
    baud = kDiscoveryOrder[next];
    ++next;
    if (!ReportBaud(link, index, static_cast<std::uint32_t>(baud))) {
      result = std::nullopt;
      break;
    }
    if (wrapped >= passes) break;
  }
  ReportBaud(link, index, static_cast<std::uint32_t>(saved));
  return result;
}

}  // namespace cabrix
