/*
 * Formats events as Server-Sent Events text and hands them out. Publish formats an event once and
 * pushes it to a copy of the watcher list taken under the hub's lock, so the pushes run without
 * that lock. Each Watcher queues texts with their ids and ends itself when its queue reaches
 * capacity. After every change it calls its callback outside its own lock, and Take empties the
 * queue into one string. Replay puts journal events at the front and remembers their ids, so live
 * copies of them are dropped.
 */
#include "events.h"

#include <algorithm>

namespace talpex::serve {

std::string EventText(std::string_view event, const nlohmann::ordered_json& data, std::int64_t id) {
  std::string text;
  // An id of 0 or less gives no id line.
  if (id > 0) text += "id: " + std::to_string(id) + "\n";
  text += "event: ";
  text += event;
  // dump() escapes every line break, so the data is one line.
  text += "\ndata: " + data.dump() + "\n\n";
  return text;
}

void Watcher::OnChange(std::function<void()> told) {
  {
    std::lock_guard lock(mutex_);
    told_ = std::move(told);
  }
  // Telling at once lets a new callback take whatever was queued before it was set.
  Tell();
}

void Watcher::Tell() {
  std::function<void()> told;
  {
    std::lock_guard lock(mutex_);
    told = told_;
  }
  if (told) told();
}

std::optional<std::string> Watcher::Take() {
  std::lock_guard lock(mutex_);
  if (ended_) return std::nullopt;
  std::string text;
  for (auto& [event, id] : queue_) text += event;
  queue_.clear();
  return text;
}

void Watcher::Replay(const std::vector<std::pair<std::string, std::int64_t>>& events) {
  {
    std::lock_guard lock(mutex_);
    for (const auto& [text, id] : events) replayed_.insert(id);
    // For example, with live events 7 and 8 queued, a replay of 6 and 7 leaves 6, 7, 8, with 7
    // only once.
    std::erase_if(queue_, [&](const auto& queued) { return replayed_.count(queued.second) > 0; });
    queue_.insert(queue_.begin(), events.begin(), events.end());
  }
  Tell();
}

void Watcher::Push(const std::string& text, std::int64_t id) {
  {
    std::lock_guard lock(mutex_);
    // Events with id 0 are never dropped as duplicates.
    if (ended_ || (id > 0 && replayed_.count(id) > 0)) return;
    // The next push after the queue is full ends the watcher and drops what it held; Take then
    // answers nothing.
    if (queue_.size() >= capacity_) {
      // Too far behind: let go rather than hold events without bound.
      ended_ = true;
      queue_.clear();
    } else {
      queue_.emplace_back(text, id);
    }
  }
  Tell();
}

void Watcher::End() {
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
  }
  Tell();
}

std::shared_ptr<Watcher> EventHub::Watch() {
  std::lock_guard lock(mutex_);
  if (closed_ || watchers_.size() >= maxWatchers_) return nullptr;
  // Each watcher gets the hub's queue bound as its capacity.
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
  std::vector<std::shared_ptr<Watcher>> watchers;
  {
    std::lock_guard lock(mutex_);
    // Pushing to a copy keeps the hub's lock out of the callbacks; a watcher forgotten meanwhile
    // may still get this event.
    watchers = watchers_;
  }
  for (const std::shared_ptr<Watcher>& w : watchers) w->Push(text, id);
}

void EventHub::Close() {
  std::vector<std::shared_ptr<Watcher>> watchers;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    // The swap empties the list, so later publishes reach no one, and closed_ makes Watch refuse.
    watchers.swap(watchers_);
  }
  for (const std::shared_ptr<Watcher>& w : watchers) w->End();
}

}  // namespace talpex::serve
