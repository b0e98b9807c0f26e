// The window's way to the command link: one call at a time, in the order
// asked. Most calls run on the window's thread and block it, as they always
// have; the exchanges of a media capture run on a thread of the runner's
// own while the window waits for them in an event loop, so that a printer
// that falls silent in the middle of a capture leaves the window answering
// and "&Cancelar" acting at once.
#pragma once

#include <QObject>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace talpex {
class CommandLink;
}

namespace talpex::shell {

class LinkRunner : public QObject {
 public:
  explicit LinkRunner(CommandLink& link, QObject* parent = nullptr);
  // Waits for the exchange under way and those queued behind it.
  ~LinkRunner() override;

  // The link's calls, made on the calling thread once every exchange asked
  // for before has ended: they block the caller until their own end.
  bool open(int port, int timeout, int baud);
  void close(int port);
  std::string send(const std::string& command);
  // The link's words for its last failed opening.
  std::string lastFailure();

  // Sends on the runner's thread; the calling (window's) thread handles its
  // events until the reply has come. Empty when stopWaiting() ended the
  // wait first: the exchange then runs to its end on the runner's thread
  // and its reply is dropped.
  std::optional<std::string> sendAwaiting(std::string command);
  // Ends the wait of sendAwaiting at once (from an event handler that runs
  // during it); nothing when no wait is under way.
  void stopWaiting();

  // Sends without waiting for the reply, which is dropped: now when the link
  // is free, else on the runner's thread after the exchanges under way.
  void sendAndForget(std::string command);
  // The same, always on the runner's thread: the caller never waits.
  void sendLater(std::string command);

 private:
  struct Wait;

  void post(std::function<void()> job);
  void serve();
  // Blocks until no exchange is under way or queued; the lock is kept.
  std::unique_lock<std::mutex> idle();

  CommandLink& link_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> jobs_;  // under mutex_
  bool busy_ = false;                       // a job runs; under mutex_
  bool stopping_ = false;                   // under mutex_
  std::shared_ptr<Wait> current_;           // the window's thread alone
  std::thread thread_;
};

}  // namespace talpex::shell
