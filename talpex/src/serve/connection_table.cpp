/*
 * Tracks each connection's address and whether it is busy or idle, with a count per address and
 * two idle sets ordered by when each connection went idle: one for all connections and one per
 * address. Insert and Remove keep these consistent, and every caller runs them under mutex_. Admit
 * makes room by putting out the connection idle longest, first under the per-address limit and
 * then under the overall limit, so it may close two connections; when none is idle it refuses.
 */
#include "connection_table.h"

namespace talpex::serve {

void ConnectionTable::Insert(std::uint64_t id, const std::string& address, bool idle) {
  Entry& e = entries_[id];
  e.address = address;
  e.idle = idle;
  // since comes from a rising tick, so the lowest pair in a set is the connection idle longest.
  // For example, of connections idle since ticks 3 and 5, the one from tick 3 goes first.
  e.since = ++tick_;
  perAddress_[address] += 1;
  if (idle) {
    idle_.emplace(e.since, id);
    idleByAddress_[address].emplace(e.since, id);
  }
}

void ConnectionTable::Remove(std::uint64_t id) {
  const auto it = entries_.find(id);
  if (it == entries_.end()) return;
  const Entry& e = it->second;
  if (e.idle) {
    idle_.erase({e.since, id});
    auto byAddress = idleByAddress_.find(e.address);
    byAddress->second.erase({e.since, id});
    // Empty per-address sets and zero counts are erased, so a find that succeeds in Admit means
    // there is at least one.
    if (byAddress->second.empty()) idleByAddress_.erase(byAddress);
  }
  if (--perAddress_[e.address] == 0) perAddress_.erase(e.address);
  entries_.erase(it);
}

ConnectionTable::Admission ConnectionTable::Admit(std::uint64_t id, const std::string& address) {
  std::lock_guard lock(mutex_);
  Admission a;
  const auto count = perAddress_.find(address);
  // For example, with mostPerAddress 64, the 65th connection from one address takes the place of
  // that address's longest-idle connection, or is refused.
  if (count != perAddress_.end() && count->second >= limits_.mostPerAddress) {
    const auto idle = idleByAddress_.find(address);
    if (idle == idleByAddress_.end()) {
      a.why = "too many connections from " + address;
      return a;
    }
    const std::uint64_t oldest = idle->second.begin()->second;
    Remove(oldest);
    a.close.push_back(oldest);
  }
  // Checked after the address step, whose removal may already have made room.
  if (entries_.size() >= limits_.most) {
    if (idle_.empty()) {
      a.why = "too many connections";
      return a;
    }
    const std::uint64_t oldest = idle_.begin()->second;
    Remove(oldest);
    a.close.push_back(oldest);
  }
  Insert(id, address, false);
  a.admitted = true;
  return a;
}

void ConnectionTable::SetIdle(std::uint64_t id, const std::string& address, bool idle) {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(id);
  // An unchanged state keeps its tick, so an idle connection keeps its place in line.
  if (it != entries_.end() && it->second.idle == idle) return;
  if (it == entries_.end() && idle) return;  // put out to make room: it is closing
  // Remove ignores an unknown id, so a busy report from a connection that was put out inserts it
  // again.
  Remove(id);
  Insert(id, address, idle);
}

void ConnectionTable::Gone(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  Remove(id);
}

std::size_t ConnectionTable::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

ConnectionCount ConnectionTable::Count() const {
  std::lock_guard lock(mutex_);
  return {entries_.size(), idle_.size()};
}

std::size_t ConnectionTable::idle() const {
  std::lock_guard lock(mutex_);
  return idle_.size();
}

}  // namespace talpex::serve
