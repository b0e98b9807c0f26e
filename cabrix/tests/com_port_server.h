// A small RFC 2217 server on a loopback port, for what a real ser2net on a
// pseudo-terminal cannot show: a far port with modem lines whose CTS and DSR
// change, and a server that is slow to answer a speed change or never does.
// It accepts one connection and records what the client sent.
#pragma once

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "loopback_listener.h"
#include "telnet_com_port.h"

namespace cabrix::testing {

class ComPortServer {
 public:
  using Clock = std::chrono::steady_clock;
  struct Command {
    std::uint8_t code;
    std::vector<std::uint8_t> value;
  };

  // baudDelay: how long the answer to SET-BAUDRATE waits; none: never sent.
  explicit ComPortServer(
      std::uint8_t modemState,
      std::optional<std::chrono::milliseconds> baudDelay = std::chrono::milliseconds(0))
      : modemState_(modemState), baudDelay_(baudDelay) {
    thread_ = std::thread([this] { Serve(); });
  }
  ~ComPortServer() {
    stop_ = true;
    thread_.join();
    if (client_ >= 0) ::close(client_);
  }

  std::string Url() const { return "rfc2217://127.0.0.1:" + std::to_string(listen_.Port()); }

  void NotifyModemState(std::uint8_t state) {
    std::lock_guard g(m_);
    Answer(telnet::kNotifyModemState, {state});
  }

  // Waits until `done` holds for what was received (at most 3 s).
  template <typename F>
  bool AwaitReceived(F done) {
    std::unique_lock g(m_);
    return changed_.wait_for(g, std::chrono::seconds(3), [&] { return done(commands_, data_); });
  }
  std::vector<Command> Commands() {
    std::lock_guard g(m_);
    return commands_;
  }
  std::vector<std::uint8_t> Data() {
    std::lock_guard g(m_);
    return data_;
  }
  // When the last data byte arrived and when the speed was last answered.
  Clock::time_point dataAt() {
    std::lock_guard g(m_);
    return dataAt_;
  }
  Clock::time_point baudAnsweredAt() {
    std::lock_guard g(m_);
    return baudAnsweredAt_;
  }

 private:
  // A server's answer carries the client's code + 100.
  void Send(std::vector<std::uint8_t> bytes, bool asServer) {
    if (asServer && bytes.size() > 3) bytes[3] = static_cast<std::uint8_t>(bytes[3] + 100);
    if (client_ >= 0) ::send(client_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  }
  void Answer(std::uint8_t code, const std::vector<std::uint8_t>& value) {
    Send(telnet::Command(static_cast<telnet::ComPortCommand>(code), value), true);
  }

  void Serve() {
    while (!stop_ && client_ < 0) client_ = listen_.Accept(std::chrono::milliseconds(20));
    {
      std::lock_guard g(m_);
      Send({telnet::kIac, telnet::kDo, telnet::kComPort, telnet::kIac, telnet::kWill,
            telnet::kBinary, telnet::kIac, telnet::kDo, telnet::kBinary},
           false);
    }
    bool baudPending = false;
    Clock::time_point baudDue{};
    std::vector<std::uint8_t> baudValue;
    while (!stop_) {
      pollfd p{client_, POLLIN, 0};
      const int rc = ::poll(&p, 1, 5);
      std::lock_guard g(m_);
      if (baudPending && Clock::now() >= baudDue) {
        Answer(telnet::kSetBaudRate, baudValue);
        baudAnsweredAt_ = Clock::now();
        baudPending = false;
      }
      if (rc <= 0) continue;
      std::uint8_t buffer[512];
      const ssize_t n = ::recv(client_, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      for (ssize_t i = 0; i < n; ++i) {
        if (const auto command = Take(buffer[i])) {
          commands_.push_back(*command);
          const auto& v = command->value;
          switch (command->code) {
            case telnet::kSetBaudRate:
              if (baudDelay_) {
                baudPending = true;
                baudDue = Clock::now() + *baudDelay_;
                baudValue = v;
              }
              break;
            case telnet::kSetControl:
              Answer(telnet::kSetControl,
                     {v.size() == 1 && v[0] == telnet::kAskDtr ? telnet::kDtrOn : v.at(0)});
              break;
            case telnet::kSetModemStateMask:
              Answer(command->code, v);
              Answer(telnet::kNotifyModemState, {modemState_});
              break;
            default:
              Answer(command->code, v);
              break;
          }
        }
      }
      changed_.notify_all();
    }
  }

  // The client's stream, byte by byte: a whole COM-PORT command when one
  // ends here; data bytes are recorded.
  std::optional<Command> Take(std::uint8_t b) {
    using namespace telnet;
    switch (state_) {
      case 0:
        if (b == kIac) {
          state_ = 1;
        } else {
          data_.push_back(b);
          dataAt_ = Clock::now();
        }
        return std::nullopt;
      case 1:
        if (b == kIac) {
          data_.push_back(b);
          dataAt_ = Clock::now();
          state_ = 0;
        } else if (b == kSb) {
          sub_.clear();
          state_ = 3;
        } else {
          state_ = (b >= kWill && b <= kDont) ? 2 : 0;
        }
        return std::nullopt;
      case 2:  // the option of a negotiation: nothing to answer
        state_ = 0;
        return std::nullopt;
      case 3:
        if (b == kIac) {
          state_ = 4;
        } else {
          sub_.push_back(b);
        }
        return std::nullopt;
      default:
        if (b == kIac) {
          sub_.push_back(b);
          state_ = 3;
          return std::nullopt;
        }
        state_ = 0;
        if (sub_.size() < 2 || sub_[0] != kComPort) return std::nullopt;
        return Command{sub_[1], std::vector<std::uint8_t>(sub_.begin() + 2, sub_.end())};
    }
  }

  std::uint8_t modemState_;
  std::optional<std::chrono::milliseconds> baudDelay_;
  velto::test::LoopbackListener listen_{1};
  std::atomic<int> client_{-1};
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex m_;
  std::condition_variable changed_;
  int state_ = 0;
  std::vector<std::uint8_t> sub_;
  std::vector<Command> commands_;
  std::vector<std::uint8_t> data_;
  Clock::time_point dataAt_{};
  Clock::time_point baudAnsweredAt_{};
};

}  // namespace cabrix::testing
