// The printer the emulator serves in talpex's tests, wrapped so that a test
// sees every command it is given and every reply it gives, in order, and the
// blocks of the capture in progress; a gate holds one command's answer until
// the test lets it go.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "printer/printer.h"

namespace talpex::testing {

class WatchedPrinter : public velto::emu::Printer {
 public:
  explicit WatchedPrinter(std::unique_ptr<velto::emu::Printer> inner) : inner_(std::move(inner)) {}
  std::string Execute(std::string_view command) override {
    {
      std::unique_lock lock(mutex_);
      commands_.emplace_back(command);
      if (!gate_.empty() && command == gate_) {
        held_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return gate_.empty(); });
      }
    }
    std::string reply = inner_->Execute(command);
    std::lock_guard lock(mutex_);
    replies_.push_back(reply);
    if (command.find('#') != std::string::npos && reply.starts_with(".+") && reply.size() > 7)
      blocks_ = 1;  // the first block of a capture
    else if (command == "\x1b.++}" && reply.starts_with(".+"))
      blocks_ += 1;
    changed_.notify_all();
    return reply;
  }
  // Holds the answer to `command` when it comes.
  void Hold(const std::string& command) {
    std::lock_guard lock(mutex_);
    gate_ = command;
    held_ = false;
  }
  // Waits until the held command came; false when it did not in time.
  bool WaitHeld() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(60), [&] { return held_; });
  }
  void Release() {
    std::lock_guard lock(mutex_);
    gate_.clear();
    changed_.notify_all();
  }
  std::vector<std::string> commands() const {
    std::lock_guard lock(mutex_);
    return commands_;
  }
  // The replies the printer gave, in order: replies()[i] answers commands()[i]
  // once it is answered.
  std::vector<std::string> replies() const {
    std::lock_guard lock(mutex_);
    return replies_;
  }
  // The last command given; empty before the first.
  std::string last() const {
    std::lock_guard lock(mutex_);
    return commands_.empty() ? std::string() : commands_.back();
  }
  int blocks() const {
    std::lock_guard lock(mutex_);
    return blocks_;
  }
  // The next capture's blocks are counted from 0 (until its first comes).
  void ForgetBlocks() {
    std::lock_guard lock(mutex_);
    blocks_ = 0;
  }
  // Waits until the capture in progress has had at least n blocks; false
  // when it did not in time.
  bool WaitBlocks(int n, std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return blocks_ >= n; });
  }
  // Waits until the printer has been given `command` at least `times`
  // times in all; false when it was not in time.
  bool WaitCommand(const std::string& command, std::size_t times = 1,
                   std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] {
      return static_cast<std::size_t>(std::count(commands_.begin(), commands_.end(), command)) >=
             times;
    });
  }

 private:
  std::unique_ptr<velto::emu::Printer> inner_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> commands_;
  std::vector<std::string> replies_;
  std::string gate_;
  bool held_ = false;
  int blocks_ = 0;
};

}  // namespace talpex::testing
