// Why the link failed last, as the host is told it: the line lost for good
// (its connection ended), or what stopped the last transmission of a frame
// (a modem line off, the device's own failure). Written by the worker,
// read by the host's calls.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

namespace cabrix {

class LinkFailure {
 public:
  // A transmission failed: why, until the next frame is queued.
  void Transmission(std::string why) {
    std::lock_guard g(m_);
    if (!lost_) text_ = std::move(why);
  }
  // The line is lost for good: why, until the link is opened again.
  void Lost(std::string why) {
    std::lock_guard g(m_);
    text_ = std::move(why);
    lost_ = true;
  }
  // A new frame: an earlier transmission's failure is forgotten; a lost
  // line is not.
  void ForgetTransmission() {
    std::lock_guard g(m_);
    if (!lost_) text_.clear();
  }
  // The link opens again.
  void Reset() {
    std::lock_guard g(m_);
    text_.clear();
    lost_ = false;
  }
  std::string Text() const {
    std::lock_guard g(m_);
    return text_;
  }
  bool lost() const { return lost_.load(); }

 private:
  mutable std::mutex m_;
  std::string text_;
  std::atomic<bool> lost_{false};
};

}  // namespace cabrix
