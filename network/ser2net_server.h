// A real ser2net serving a serial device (the printer emulator's
// pseudo-terminal) on a loopback port chosen at run time, with a
// configuration of its own, for the tests and the benchmark.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "child_process.h"
#include "loopback_listener.h"

namespace velto::network {

namespace fs = std::filesystem;

class Ser2net {
 public:
  // Telnet with the COM-PORT option, raw TCP, Telnet without the option.
  enum class Kind { Rfc2217, Raw, Telnet };

  // Serves `device` at `baud` (the speed until a client sets another) on a
  // loopback port; returns once the port accepts connections. Throws
  // std::runtime_error when ser2net is missing or does not come up.
  Ser2net(const std::string& device, Kind kind, const fs::path& folder, int baud = 9600)
      : kind_(kind) {
    if (std::string(SER2NET_PROGRAM).empty() || !fs::exists(SER2NET_PROGRAM)) {
      throw std::runtime_error("ser2net is not installed (scripts/install-deps.sh installs it)");
    }
    // A port another program takes between the look and ser2net's bind is
    // tried again with a new one.
    for (int attempt = 0; attempt < 3 && !process_; ++attempt) {
      port_ = FreeLoopbackPort();
      const fs::path config = folder / ("ser2net-" + std::to_string(port_) + ".yaml");
      std::ofstream(config) << Config(device, baud);
      test::ChildProcess::Options o;
      o.args = {SER2NET_PROGRAM, "-n", "-u", "-P", (folder / "ser2net.pid").string(), "-c",
                config.string()};
      o.errorFile = (folder / "ser2net.err").string();
      process_ = std::make_unique<test::ChildProcess>(o);
      if (!AwaitListening(std::chrono::seconds(5))) {
        process_->Signal(SIGKILL);
        process_->Wait(std::chrono::seconds(2));
        process_.reset();
      }
    }
    if (!process_) throw std::runtime_error("ser2net did not come up on a loopback port");
  }
  ~Ser2net() { Stop(); }
  Ser2net(const Ser2net&) = delete;
  Ser2net& operator=(const Ser2net&) = delete;

  int port() const { return port_; }
  std::string Url() const {
    return std::string(kind_ == Kind::Raw ? "socket" : "rfc2217") +
           "://127.0.0.1:" + std::to_string(port_);
  }

  // The server dies at once, as a machine that loses power; returns once it
  // is gone (its connections closed by the system).
  void Kill() {
    if (!process_) return;
    process_->Signal(SIGKILL);
    process_->Wait(std::chrono::seconds(5));
    process_.reset();
  }
  void Stop() {
    if (!process_) return;
    process_->Signal(SIGTERM);
    process_->Wait(std::chrono::seconds(5));
    process_.reset();
  }

  // A loopback port nobody listens on at this moment.
  static int FreeLoopbackPort() { return velto::test::LoopbackListener(1).Port(); }

 private:
  std::string Config(const std::string& device, int baud) const {
    std::ostringstream c;
    c << "connection: &printer\n"
      << "  accepter: " << Accepter() << "127.0.0.1," << port_ << "\n"
      << "  connector: serialdev," << device << "," << baud << "n81,local\n"
      << "  options:\n"
      << "    kickolduser: true\n"
      // Bytes from the printer go on at once, not gathered for some
      // character times first.
      << "    chardelay: false\n";
    return c.str();
  }

  const char* Accepter() const {
    switch (kind_) {
      case Kind::Rfc2217:
        return "telnet(rfc2217),tcp,";
      case Kind::Telnet:
        return "telnet,tcp,";
      default:
        return "tcp,";
    }
  }

  // Whether the port is in the kernel's table of listening sockets (looked up
  // there rather than by connecting, which would open the device).
  bool Listening() const {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    char want[8];
    std::snprintf(want, sizeof want, ":%04X", port_);
    while (std::getline(table, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state;
      fields >> slot >> local >> remote >> state;
      if (local.size() > 5 && local.ends_with(want) && state == "0A") return true;
    }
    return false;
  }

  bool AwaitListening(std::chrono::milliseconds limit) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (Listening()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  Kind kind_;
  int port_ = 0;
  std::unique_ptr<test::ChildProcess> process_;
};

}  // namespace velto::network
