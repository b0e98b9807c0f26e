/*
 * Starts a background thread only when the idle period is positive. The thread sends a status
 * exchange through the journaled line once the port has been idle that long and is open. The
 * destructor sets the stop flag under the mutex and joins, so Run returns from its wait at once.
 */
#include "health_probe.h"

namespace talpex::serve {

HealthProbe::HealthProbe(std::chrono::seconds idle, LineOwner& owner, JournaledLine& line,
                         PortKeeper& port)
    : idle_(idle), owner_(owner), line_(line), port_(port) {
  if (idle_.count() > 0) thread_ = std::thread(&HealthProbe::Run, this);
}

HealthProbe::~HealthProbe() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    stop_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
}

void HealthProbe::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    const auto left = idle_ - port_.IdleFor();
    // The wait is at least 100 ms, so a port already idle past the period does not make the loop
    // spin. Idleness is checked again after waking, because a client exchange may have come in
    // meanwhile.
    if (stop_.wait_for(
            lock,
            std::max<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(100)),
            [&] { return stopping_; }))
      return;
    if (port_.IdleFor() < idle_ || !port_.Health().open) continue;
    lock.unlock();
    // Only a line nobody wants: a client never waits for a probe.
    LineOwner::Refusal refusal;
    // A zero wait skips the probe whenever the line is held. The Turn lives through the exchange,
    // since its scope is this if statement.
    if (std::optional<Turn> turn = owner_.Take(std::chrono::milliseconds(0), "", refusal))
      line_.Exchange("\x1b.23}", "", "health probe");
    lock.lock();
  }
}

}  // namespace talpex::serve
