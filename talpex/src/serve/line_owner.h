// The one owner of the printer's line. Whoever needs the line (a request,
// a capture) takes a turn: turns are given in the order they were asked
// for, one at a time, and a turn not given within its wait is given up.
// A capture keeps its turn for the whole reading.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

namespace talpex::serve {

class LineOwner;

// The line held; let go when the turn is destroyed.
class Turn {
 public:
  Turn(Turn&& other) noexcept : owner_(other.owner_) { other.owner_ = nullptr; }
  Turn& operator=(Turn&&) = delete;
  Turn(const Turn&) = delete;
  ~Turn();

 private:
  friend class LineOwner;
  explicit Turn(LineOwner* owner) : owner_(owner) {}
  LineOwner* owner_;
};

class LineOwner {
 public:
  // Why a turn was not given.
  struct Refusal {
    bool closed = false;  // the service is stopping
    std::string capture;  // the capture that holds the line, when one does
  };

  // Waits for the line up to wait. holder names who takes it ("" for a
  // request, the capture's id for a capture), for those refused meanwhile.
  std::optional<Turn> Take(std::chrono::milliseconds wait, const std::string& holder,
                           Refusal& refusal);

  // No turn is given any more; those waiting are refused at once.
  void Close();

 private:
  friend class Turn;
  void Release();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::uint64_t> waiting_;
  std::uint64_t nextTicket_ = 0;
  bool held_ = false;
  bool closed_ = false;
  std::string holder_;
};

}  // namespace talpex::serve
