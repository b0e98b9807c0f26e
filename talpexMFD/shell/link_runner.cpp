#include "link_runner.h"

#include <QEventLoop>
#include <utility>

#include "link/command_link.h"

namespace talpex::shell {

// One exchange the window waits for. `loop` and `done` belong to the
// window's thread; `reply` is written on the runner's thread before the
// news of its arrival is posted to the window's thread.
struct LinkRunner::Wait {
  QEventLoop* loop = nullptr;
  bool done = false;
  std::string reply;
};

LinkRunner::LinkRunner(CommandLink& link, QObject* parent)
    : QObject(parent), link_(link), thread_([this] { serve(); }) {}

LinkRunner::~LinkRunner() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void LinkRunner::serve() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return !busy_ && (!jobs_.empty() || stopping_); });
    if (jobs_.empty()) return;  // stopping, and everything asked for has gone out
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    busy_ = true;
    lock.unlock();
    job();
    lock.lock();
    busy_ = false;
    changed_.notify_all();
  }
}

void LinkRunner::post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  changed_.notify_all();
}

std::unique_lock<std::mutex> LinkRunner::idle() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return jobs_.empty() && !busy_; });
  return lock;
}

namespace {

// Marks the link busy on the calling thread for the life of one call; the
// lock is not held meanwhile, so that what the call leads to (an event
// handler asking for a send) queues behind it instead of waiting for it.
template <class Call>
auto RunMarked(std::unique_lock<std::mutex> lock, bool& busy, std::condition_variable& changed,
               Call&& call) {
  busy = true;
  lock.unlock();
  struct Release {
    std::unique_lock<std::mutex>& lock;
    bool& busy;
    std::condition_variable& changed;
    ~Release() {
      lock.lock();
      busy = false;
      lock.unlock();
      changed.notify_all();
    }
  } release{lock, busy, changed};
  return call();
}

}  // namespace

bool LinkRunner::open(int port, int timeout, int baud) {
  return RunMarked(idle(), busy_, changed_, [&] { return link_.open(port, timeout, baud); });
}

std::string LinkRunner::lastFailure() {
  return RunMarked(idle(), busy_, changed_, [&] { return link_.lastFailure(); });
}

void LinkRunner::close(int port) {
  RunMarked(idle(), busy_, changed_, [&] { link_.close(port); });
}

std::string LinkRunner::send(const std::string& command) {
  return RunMarked(idle(), busy_, changed_, [&] { return link_.send(command); });
}

std::optional<std::string> LinkRunner::sendAwaiting(std::string command) {
  auto wait = std::make_shared<Wait>();
  post([this, wait, command = std::move(command)] {
    wait->reply = link_.send(command);
    QMetaObject::invokeMethod(
        this,
        [wait] {
          wait->done = true;
          if (wait->loop) wait->loop->quit();
        },
        Qt::QueuedConnection);
  });
  QEventLoop loop;
  wait->loop = &loop;
  const std::shared_ptr<Wait> outer = std::exchange(current_, wait);
  loop.exec();
  current_ = outer;
  wait->loop = nullptr;
  if (!wait->done) return std::nullopt;
  return std::move(wait->reply);
}

void LinkRunner::stopWaiting() {
  if (current_ && current_->loop) current_->loop->quit();
}

void LinkRunner::sendAndForget(std::string command) {
  std::unique_lock lock(mutex_);
  if (busy_ || !jobs_.empty()) {
    lock.unlock();
    sendLater(std::move(command));
    return;
  }
  RunMarked(std::move(lock), busy_, changed_, [&] { link_.send(command); });
}

void LinkRunner::sendLater(std::string command) {
  post([this, command = std::move(command)] { link_.send(command); });
}

}  // namespace talpex::shell
