// Server-Sent Events: what the service did (commands settled, the port lost
// and back, capture progress), for a page or a program that watches. Each
// watcher has a queue of its own, bounded: one that falls that far behind
// is let go, and reads what it missed from the journal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace talpex::serve {

// One event in the stream's own form: "id: 7\nevent: command\ndata: {...}\n\n".
std::string EventText(std::string_view event, const nlohmann::ordered_json& data,
                      std::int64_t id = 0);

class Watcher {
 public:
  explicit Watcher(std::size_t capacity) : capacity_(capacity) {}

  // Called, on the thread that published and with no lock held, whenever
  // there is something to take or the watcher was let go.
  void OnChange(std::function<void()> told);
  // Everything queued, oldest first ("" when nothing is); nothing once the
  // watcher was let go (stream closed, service stopping, too far behind).
  std::optional<std::string> Take();
  // Events read again from the journal (a stream that came back with
  // Last-Event-ID), put before everything queued; those of them that were
  // also queued live are not told twice.
  void Replay(const std::vector<std::pair<std::string, std::int64_t>>& events);

 private:
  friend class EventHub;
  void Push(const std::string& text, std::int64_t id);
  void End();
  void Tell();

  std::mutex mutex_;
  std::deque<std::pair<std::string, std::int64_t>> queue_;
  std::set<std::int64_t> replayed_;
  std::function<void()> told_;
  std::size_t capacity_;
  bool ended_ = false;
};

class EventHub {
 public:
  explicit EventHub(std::size_t maxWatchers = 16, std::size_t queue = 1024)
      : maxWatchers_(maxWatchers), queue_(queue) {}

  // A new watcher; null when as many watch as may.
  std::shared_ptr<Watcher> Watch();
  // The watcher is gone (its stream closed): its place is free at once.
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
