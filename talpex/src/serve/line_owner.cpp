/*
 * Hands out the printer's line by ticket: Take queues a ticket and waits until the line is free
 * and its ticket is first, or until Close. The Turn it returns calls Release when destroyed, which
 * frees the line and wakes every waiter.
 */
#include "line_owner.h"

#include <algorithm>

namespace talpex::serve {

Turn::~Turn() {
  if (owner_ != nullptr) owner_->Release();
}

std::optional<Turn> LineOwner::Take(std::chrono::milliseconds wait, const std::string& holder,
                                    Refusal& refusal) {
  std::unique_lock lock(mutex_);
  const std::uint64_t ticket = nextTicket_++;
  waiting_.push_back(ticket);
  const bool mine = changed_.wait_for(
      lock, wait, [&] { return closed_ || (!held_ && waiting_.front() == ticket); });
  if (mine && !closed_) {
    waiting_.pop_front();
    held_ = true;
    holder_ = holder;
    return Turn(this);
  }
  // A refused ticket is taken out wherever it stands, so a waiter that timed out never blocks
  // those behind it.
  waiting_.erase(std::find(waiting_.begin(), waiting_.end(), ticket));
  refusal.closed = closed_;
  refusal.capture = held_ ? holder_ : std::string();
  // The one behind may now be first.
  changed_.notify_all();
  return std::nullopt;
}

void LineOwner::Close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  changed_.notify_all();
}

void LineOwner::Release() {
  std::lock_guard lock(mutex_);
  held_ = false;
  holder_.clear();
  changed_.notify_all();
}

}  // namespace talpex::serve
