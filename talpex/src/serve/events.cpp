#include "events.h"

#include <algorithm>

namespace talpex::serve {

std::string EventText(std::string_view event, const nlohmann::ordered_json& data, std::int64_t id) {
  std::string text;
  if (id > 0) text += "id: " + std::to_string(id) + "\n";
  text += "event: ";
  text += event;
  // dump() escapes every line break, so the data is one line.
  text += "\ndata: " + data.dump() + "\n\n";
  return text;
}

std::optional<std::string> Watcher::Next(std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, wait, [&] { return ended_ || !queue_.empty(); });
  if (ended_) return std::nullopt;
  if (queue_.empty()) return std::string();
  std::string text = std::move(queue_.front());
  queue_.pop_front();
  return text;
}

void Watcher::Push(const std::string& text) {
  std::lock_guard lock(mutex_);
  if (ended_) return;
  if (queue_.size() >= capacity_) {
    // Too far behind: let go rather than hold events without bound.
    ended_ = true;
    queue_.clear();
  } else {
    queue_.push_back(text);
  }
  changed_.notify_all();
}

void Watcher::End() {
  std::lock_guard lock(mutex_);
  ended_ = true;
  changed_.notify_all();
}

std::shared_ptr<Watcher> EventHub::Watch() {
  std::lock_guard lock(mutex_);
  if (closed_ || watchers_.size() >= maxWatchers_) return nullptr;
  watchers_.push_back(std::make_shared<Watcher>(queue_));
  return watchers_.back();
}

void EventHub::Forget(const std::shared_ptr<Watcher>& watcher) {
  std::lock_guard lock(mutex_);
  std::erase(watchers_, watcher);
}

void EventHub::Publish(std::string_view event, const nlohmann::ordered_json& data,
                       std::int64_t id) {
  const std::string text = EventText(event, data, id);
  std::lock_guard lock(mutex_);
  for (const std::shared_ptr<Watcher>& w : watchers_) w->Push(text);
}

void EventHub::Close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  for (const std::shared_ptr<Watcher>& w : watchers_) w->End();
  watchers_.clear();
}

}  // namespace talpex::serve
