// Server-Sent Events: what the service did (commands done, capture
// progress), for a page or a program that watches. Each watcher has a queue
// of its own, bounded: one that falls that far behind is let go, and reads
// what it missed from the journal.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talpex::serve {

// One event in the stream's own form: "id: 7\nevent: command\ndata: {...}\n\n".
std::string EventText(std::string_view event, const nlohmann::ordered_json& data,
                      std::int64_t id = 0);

class Watcher {
 public:
  explicit Watcher(std::size_t capacity) : capacity_(capacity) {}
  // The next event's text; "" when none came within wait; nothing once the
  // watcher was let go (stream closed, service stopping, too far behind).
  std::optional<std::string> Next(std::chrono::milliseconds wait);

 private:
  friend class EventHub;
  void Push(const std::string& text);
  void End();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> queue_;
  std::size_t capacity_;
  bool ended_ = false;
};

class EventHub {
 public:
  explicit EventHub(std::size_t maxWatchers = 16, std::size_t queue = 1024)
      : maxWatchers_(maxWatchers), queue_(queue) {}

  // A new watcher; null when as many watch as may.
  std::shared_ptr<Watcher> Watch();
  // The watcher is gone (its stream closed).
  void Forget(const std::shared_ptr<Watcher>& watcher);

  void Publish(std::string_view event, const nlohmann::ordered_json& data, std::int64_t id = 0);

  // Every watcher let go; no more are taken.
  void Close();

 private:
  std::mutex mutex_;
  std::vector<std::shared_ptr<Watcher>> watchers_;
  std::size_t maxWatchers_;
  std::size_t queue_;
  bool closed_ = false;
};

}  // namespace talpex::serve
