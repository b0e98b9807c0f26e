// A port server on a loopback port that misbehaves on purpose, raw TCP
// (socket://) or RFC 2217 (rfc2217://): until its turn comes it serves a
// printer (acknowledges each command frame and sends the printer's reply as
// a frame), then it turns hostile in the way the test chose. It serves one
// connection after another, so that a program that opens the port twice
// finds it again.
#pragma once

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "loopback_listener.h"
#include "printer/printer.h"
#include "velto/frame_codec.h"

namespace velto::network {

class HostileServer {
 public:
  enum class Kind { kRaw, kRfc2217 };
  enum class Mode {
    kFramelessForever,  // bytes that never make a frame, as fast as the line takes them
    kUnfinishedSubneg,  // IAC SB COM-PORT and its bytes, never IAC SE
    kOptionStorm,       // IAC DO and IAC WILL, one option after another, endlessly
    kResetMidReply,     // ACK, half a reply, then a reset of the connection
    kDrip,              // one frameless byte every 20 ms, endlessly
    kModemLinesOff,     // CTS and DSR reported off (RFC 2217), the commands unanswered
    kSilent,            // takes the commands in, answers nothing
  };
  using Clock = std::chrono::steady_clock;

  // Hostile from the start of each connection (`atAccept`, even before the
  // RFC 2217 negotiation), or once `servedFirst` commands have had the
  // printer's replies.
  HostileServer(Kind kind, Mode mode, std::unique_ptr<emu::Printer> printer = nullptr,
                int servedFirst = 0, bool atAccept = false)
      : kind_(kind),
        mode_(mode),
        printer_(std::move(printer)),
        servedFirst_(servedFirst),
        atAccept_(atAccept) {
    thread_ = std::thread([this] { Serve(); });
  }
  ~HostileServer() {
    stop_ = true;
    thread_.join();
  }
  HostileServer(const HostileServer&) = delete;
  HostileServer& operator=(const HostileServer&) = delete;

  std::string Url() const {
    return std::string(kind_ == Kind::kRaw ? "socket" : "rfc2217") +
           "://127.0.0.1:" + std::to_string(listen_.Port());
  }

  // The command texts received once the server had turned hostile.
  std::vector<std::string> HostileCommands() {
    std::lock_guard g(m_);
    return hostileCommands_;
  }

  // Waits (at most 20 s) until the server has turned hostile; the moment it
  // did.
  bool AwaitHostile(Clock::time_point* when = nullptr) {
    std::unique_lock g(m_);
    const bool turned = changed_.wait_for(g, std::chrono::seconds(20), [&] { return hostile_; });
    if (when != nullptr) *when = hostileAt_;
    return turned;
  }

 private:
  static constexpr std::uint8_t kIac = 255, kSb = 250, kSe = 240, kWill = 251, kDo = 253;
  static constexpr std::uint8_t kComPort = 44;

  void Serve() {
    while (!stop_) {
      const int client = listen_.Accept(std::chrono::milliseconds(20));
      if (client < 0) continue;
      Connection(client);
      ::close(client);
    }
  }

  void Send(int fd, const std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size() && !stop_) {
      pollfd p{fd, POLLOUT, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const ssize_t n =
          ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n <= 0) {
        if (errno == EAGAIN || errno == EINTR) continue;
        return;
      }
      done += static_cast<std::size_t>(n);
    }
  }

  // Data bytes as the server sends them: IAC doubled under RFC 2217.
  std::vector<std::uint8_t> AsData(const std::vector<std::uint8_t>& bytes) const {
    if (kind_ == Kind::kRaw) return bytes;
    std::vector<std::uint8_t> out;
    for (const std::uint8_t b : bytes) {
      out.push_back(b);
      if (b == kIac) out.push_back(kIac);
    }
    return out;
  }

  void TurnHostile() {
    std::lock_guard g(m_);
    if (hostile_) return;
    hostile_ = true;
    hostileAt_ = Clock::now();
    changed_.notify_all();
  }

  // One burst of the hostile behaviour; false when the connection is to end.
  bool Misbehave(int fd) {
    switch (mode_) {
      case Mode::kFramelessForever:
        Send(fd, AsData(std::vector<std::uint8_t>(4096, 'x')));
        return true;
      case Mode::kUnfinishedSubneg: {
        if (!subOpened_) {
          Send(fd, {kIac, kSb, kComPort, 107});
          subOpened_ = true;
        }
        Send(fd, std::vector<std::uint8_t>(4096, 'y'));
        return true;
      }
      case Mode::kOptionStorm: {
        std::vector<std::uint8_t> storm;
        for (int i = 0; i < 512; ++i) {
          storm.insert(storm.end(), {kIac, static_cast<std::uint8_t>(i % 2 ? kDo : kWill),
                                     static_cast<std::uint8_t>(100 + i % 100)});
        }
        Send(fd, storm);
        return true;
      }
      case Mode::kResetMidReply: {
        Send(fd, AsData({velto::kACK, velto::kSTX, '.', '+', '0', '0'}));
        linger l{1, 0};  // a reset, not an orderly close
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        return false;
      }
      case Mode::kDrip:
        Send(fd, AsData({'z'}));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return true;
      case Mode::kModemLinesOff:
      case Mode::kSilent:
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return true;
    }
    return true;
  }

  // The client's bytes: Telnet commands answered as a COM-PORT server does
  // (CTS and DSR on unless the mode says off), data gathered into frames.
  void Take(int fd, std::uint8_t b) {
    if (kind_ == Kind::kRfc2217) {
      switch (telnet_) {
        case 0:
          if (b == kIac) {
            telnet_ = 1;
            return;
          }
          break;
        case 1:
          if (b == kSb) {
            sub_.clear();
            telnet_ = 3;
          } else if (b == kIac) {
            telnet_ = 0;
            break;
          } else {
            telnet_ = (b >= kWill && b <= 254) ? 2 : 0;
          }
          return;
        case 2:
          telnet_ = 0;
          return;
        case 3:
          if (b == kIac) {
            telnet_ = 4;
          } else {
            sub_.push_back(b);
          }
          return;
        default:
          if (b == kIac) {
            sub_.push_back(b);
            telnet_ = 3;
            return;
          }
          telnet_ = 0;
          AnswerComPort(fd);
          return;
      }
    }
    Data(fd, b);
  }

  void AnswerComPort(int fd) {
    if (sub_.size() < 2 || sub_[0] != kComPort) return;
    const std::uint8_t code = sub_[1];
    std::vector<std::uint8_t> value;
    if (code == 5 && sub_.size() == 3 && sub_[2] == 7) {
      value.push_back(8);  // DTR asked: on
    } else {
      value.assign(sub_.begin() + 2, sub_.end());
    }
    std::vector<std::uint8_t> out = {kIac, kSb, kComPort, static_cast<std::uint8_t>(code + 100)};
    for (const std::uint8_t v : value) {
      out.push_back(v);
      if (v == kIac) out.push_back(kIac);
    }
    out.insert(out.end(), {kIac, kSe});
    if (code == 11) {  // SET-MODEMSTATE-MASK: the lines' state follows
      const std::uint8_t lines = mode_ == Mode::kModemLinesOff ? 0x00 : 0x30;  // CTS, DSR
      out.insert(out.end(), {kIac, kSb, kComPort, 107, lines, kIac, kSe});
    }
    Send(fd, out);
  }

  // A frame from the host: the printer's reply while it serves, then the
  // hostile turn.
  void Data(int fd, std::uint8_t b) {
    if (frame_.empty() && b != velto::kSTX) return;  // the host's ACKs and NAKs
    frame_.push_back(b);
    if (afterEtx_) {
      afterEtx_ = false;
      const std::vector<std::uint8_t> text = velto::DecodeText(frame_);
      frame_.clear();
      if (served_ < servedFirst_ && printer_) {
        ++served_;
        const std::string reply = printer_->Execute(
            std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
        std::vector<std::uint8_t> out = {velto::kACK};
        const auto frame =
            velto::BuildFrame({reinterpret_cast<const std::uint8_t*>(reply.data()), reply.size()});
        out.insert(out.end(), frame.begin(), frame.end());
        Send(fd, AsData(out));
      } else {
        TurnHostile();
        std::lock_guard g(m_);
        hostileCommands_.emplace_back(text.begin(), text.end());
      }
      return;
    }
    if (b == velto::kETX) afterEtx_ = true;
  }

  void Connection(int fd) {
    telnet_ = 0;
    frame_.clear();
    afterEtx_ = false;
    subOpened_ = false;
    if (kind_ == Kind::kRfc2217 && !atAccept_) {
      Send(fd, {kIac, kDo, kComPort, kIac, kWill, 0, kIac, kDo, 0});
    }
    if (atAccept_) TurnHostile();
    bool open = true;
    while (!stop_ && open) {
      pollfd p{fd, POLLIN, 0};
      const bool hostile = Hostile();
      if (::poll(&p, 1, hostile ? 0 : 5) > 0) {
        std::uint8_t buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) break;
        for (ssize_t i = 0; i < n; ++i) Take(fd, buffer[i]);
      }
      if (Hostile()) open = Misbehave(fd);
    }
  }

  bool Hostile() {
    std::lock_guard g(m_);
    return hostile_;
  }

  const Kind kind_;
  const Mode mode_;
  std::unique_ptr<emu::Printer> printer_;
  const int servedFirst_;
  const bool atAccept_;
  velto::test::LoopbackListener listen_{4};
  std::atomic<bool> stop_{false};
  std::thread thread_;

  // The connection's state, on the server's thread.
  int telnet_ = 0;
  std::vector<std::uint8_t> sub_;
  std::vector<std::uint8_t> frame_;
  bool afterEtx_ = false;
  bool subOpened_ = false;
  int served_ = 0;

  std::mutex m_;
  std::condition_variable changed_;
  bool hostile_ = false;
  Clock::time_point hostileAt_{};
  std::vector<std::string> hostileCommands_;
};

}  // namespace velto::network
