// The network device's read path (a port on a server, raw TCP or RFC 2217)
// over whole streams a server may send: data, Telnet commands and
// subnegotiations cut anywhere, and the connection reset at any point.
//
// Input: a first byte that picks the kind (even: RFC 2217, odd: raw TCP),
// then steps: a control byte and, for a delivery, its length and bytes.
//   control % 8 == 0..3: the server's next bytes arrive (length: the next
//                        byte, at most 255)
//   4: the connection is reset        5: the host reads what it can
//   6: the host asks the modem lines  7: the host waits for input (no time)
// Promises checked: a read never gives more than asked or more than arrived;
// the data of a raw port is the stream exactly; no call takes in more than
// a bounded amount at once (a server that never stops cannot hold a caller);
// after a reset the device says why it was lost, in one line, and every
// call still returns.
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_target.h"
#include "net_socket.h"
#include "network_device.h"
#include "platform.h"
#include "port_url.h"

namespace {

// A connection that gives what the script delivered, as a socket would.
class ScriptedSocket final : public cabrix::NetSocket {
 public:
  std::deque<std::uint8_t> incoming;
  bool reset = false;
  std::size_t taken = 0;  // bytes handed to the device in all

  bool SendAll(const std::uint8_t*, std::size_t, int) override { return !reset; }
  int Receive(std::uint8_t* buffer, int max) override {
    if (incoming.empty()) {
      if (!reset) return 0;
      reason_ = "Connection reset by peer";
      return -1;
    }
    int n = 0;
    while (n < max && !incoming.empty()) {
      buffer[n++] = incoming.front();
      incoming.pop_front();
    }
    taken += static_cast<std::size_t>(n);
    return n;
  }
  Wait WaitInput(int, bool) override { return incoming.empty() ? Wait::Timeout : Wait::Readable; }
  bool WaitReadable(int) override { return !incoming.empty(); }
  void Wake() override {}
  int Unsent() override { return 0; }
  void Disconnect() override {}
  const std::string& reason() const override { return reason_; }

 private:
  std::string reason_;
};

// The most one call of the device may take in (its own bound, and a little
// room for the read in progress).
constexpr std::size_t kMostPerCall = (64u << 10) + 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Reader in(data, size);
  const bool raw = in.Byte() % 2 == 1;
  cabrix::PortUrl url;
  url.kind = raw ? cabrix::PortUrl::Kind::Socket : cabrix::PortUrl::Kind::Rfc2217;
  url.host = "fuzz";
  url.port = 4001;
  url.text = raw ? "socket://fuzz:4001" : "rfc2217://fuzz:4001";
  auto owned = std::make_unique<ScriptedSocket>();
  ScriptedSocket& socket = *owned;
  const auto device = cabrix::MakeNetworkDevice(url, std::move(owned));

  std::vector<std::uint8_t> delivered;
  std::vector<std::uint8_t> read;
  std::size_t arrived = 0;
  while (!in.Empty()) {
    const std::uint8_t control = in.Byte() % 8;
    const std::size_t before = socket.taken;
    switch (control) {
      case 4:
        socket.reset = true;
        break;
      case 5: {
        std::uint8_t buffer[512];
        const int n = device->Read(buffer, sizeof buffer);
        FUZZ_CHECK(n >= 0 && n <= static_cast<int>(sizeof buffer));
        read.insert(read.end(), buffer, buffer + n);
        break;
      }
      case 6: {
        const int lines = device->ModemStatus();
        FUZZ_CHECK((lines & ~(cabrix::kCtsOn | cabrix::kDsrOn)) == 0);
        break;
      }
      case 7:
        device->WaitInput(0);
        break;
      default: {
        const auto bytes = in.Bytes(in.Byte());
        socket.incoming.insert(socket.incoming.end(), bytes.begin(), bytes.end());
        delivered.insert(delivered.end(), bytes.begin(), bytes.end());
        arrived += bytes.size();
        break;
      }
    }
    FUZZ_CHECK(socket.taken - before <= kMostPerCall);
    FUZZ_CHECK(device->InputQueue() >= 0);
    FUZZ_CHECK(read.size() <= arrived);
  }
  // What is left to read comes out, and no more than arrived.
  for (int i = 0; i < 1000; ++i) {
    std::uint8_t buffer[4096];
    const int n = device->Read(buffer, sizeof buffer);
    FUZZ_CHECK(n >= 0);
    if (n == 0) break;
    read.insert(read.end(), buffer, buffer + n);
  }
  FUZZ_CHECK(read.size() <= arrived);
  if (raw && socket.incoming.empty()) FUZZ_CHECK(read == delivered);
  if (socket.reset && socket.incoming.empty()) {
    device->InputQueue();  // the device meets the reset
    const std::string why = device->LostReason();
    FUZZ_CHECK(!why.empty());
    FUZZ_CHECK(why.find('\n') == std::string::npos && why.find('\r') == std::string::npos);
    FUZZ_CHECK(why.find("conexão perdida") != std::string::npos);
  }
  return 0;
}
