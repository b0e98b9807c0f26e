// Who holds the service's connections, and who makes room when they run
// short: at most so many connections in all and so many from one address.
// A connection that would pass a limit takes the place of the connection
// idle longest (within its address for that limit), never of one with a
// request in progress; with none idle it is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace talpex::serve {

struct ConnectionCount {
  std::size_t open = 0;
  std::size_t idle = 0;  // of them, waiting for their next request
};

struct ConnectionLimits {
  std::size_t most = 4096;
  std::size_t mostPerAddress = 64;
};

class ConnectionTable {
 public:
  explicit ConnectionTable(ConnectionLimits limits) : limits_(limits) {}

  struct Admission {
    bool admitted = false;
    std::vector<std::uint64_t> close;  // idle connections to close to make room
    std::string why;                   // refused: why
  };
  // A new connection from address, busy until marked idle. The connections
  // to close are out of the table from here on.
  Admission Admit(std::uint64_t id, const std::string& address);
  // Idle (waiting for its next request) or busy; a connection put out of
  // the table that turns out busy is counted again.
  void SetIdle(std::uint64_t id, const std::string& address, bool idle);
  void Gone(std::uint64_t id);

  std::size_t size() const;
  std::size_t idle() const;
  ConnectionCount Count() const;

 private:
  struct Entry {
    std::string address;
    bool idle = false;
    std::uint64_t since = 0;  // the order it became idle in
  };
  using Idle = std::set<std::pair<std::uint64_t, std::uint64_t>>;  // (since, id)
  void Remove(std::uint64_t id);
  void Insert(std::uint64_t id, const std::string& address, bool idle);

  ConnectionLimits limits_;
  mutable std::mutex mutex_;
  std::map<std::uint64_t, Entry> entries_;
  std::map<std::string, std::size_t> perAddress_;
  Idle idle_;                                  // every idle connection
  std::map<std::string, Idle> idleByAddress_;  // the same, by address
  std::uint64_t tick_ = 0;
};

}  // namespace talpex::serve
