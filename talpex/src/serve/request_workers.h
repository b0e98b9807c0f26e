// The threads that answer requests which may wait (for the printer's line,
// for a port that is lost, for a retried request's first run), so that the
// network threads never do: jobs run in the order given, as many at once as
// there are threads, which start as they are needed.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace talpex::serve {

class RequestWorkers {
 public:
  explicit RequestWorkers(std::size_t most) : most_(most) {}
  ~RequestWorkers() { Stop(); }
  RequestWorkers(const RequestWorkers&) = delete;
  RequestWorkers& operator=(const RequestWorkers&) = delete;

  void Post(std::function<void()> job);
  // Runs what was posted to its end, then the threads end; later posts are
  // dropped.
  void Stop();

 private:
  void Run();

  std::size_t most_;
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace talpex::serve
