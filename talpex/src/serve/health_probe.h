// A status command (ESC.23) to the printer when the line has been idle for
// a while, only when the service is told to send one (--probe): the health
// then says whether the printer answers without waiting for a client's
// command. Each probe is an exchange like any other, in the journal.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "journaled_line.h"
#include "line_owner.h"
#include "port_keeper.h"

namespace talpex::serve {

class HealthProbe {
 public:
  HealthProbe(std::chrono::seconds idle, LineOwner& owner, JournaledLine& line, PortKeeper& port);
  ~HealthProbe();
  HealthProbe(const HealthProbe&) = delete;
  HealthProbe& operator=(const HealthProbe&) = delete;

 private:
  void Run();

  std::chrono::seconds idle_;
  LineOwner& owner_;
  JournaledLine& line_;
  PortKeeper& port_;
  std::mutex mutex_;
  std::condition_variable stop_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace talpex::serve
