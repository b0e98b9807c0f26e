/*
 * A pool that grows on demand: Post queues a job and starts a thread only while the idle threads
 * are fewer than the queued jobs and the cap allows. Each thread counts itself idle while it
 * waits, and Stop lets the queue drain before joining.
 */
#include "request_workers.h"

namespace talpex::serve {

void RequestWorkers::Post(std::function<void()> job) {
  std::lock_guard lock(mutex_);
  if (stopping_) return;
  jobs_.push_back(std::move(job));
  if (idle_ < jobs_.size() && threads_.size() < most_)
    threads_.emplace_back(&RequestWorkers::Run, this);
  posted_.notify_one();
}

void RequestWorkers::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    posted_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
    --idle_;
    if (jobs_.empty()) return;  // stopping, with nothing left
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    job();
    // Dropping the job before relocking runs its captures' destructors outside the lock.
    job = nullptr;
    lock.lock();
  }
}

void RequestWorkers::Stop() {
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    posted_.notify_all();
    threads.swap(threads_);
  }
  for (std::thread& t : threads) t.join();
}

}  // namespace talpex::serve
