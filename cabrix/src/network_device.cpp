/*
 * Adapts a serial port reached over a TCP connection to the SerialDevice interface, either as raw
 * TCP or as RFC 2217 Telnet with the COM-PORT option. OpenUrlDevice parses the name,
 * OpenNetworkDevice connects and runs Start, and after that the host's calls go through
 * NetworkDevice. Calls that touch its state hold one mutex. They pump what the socket has received
 * through the ComPortSession, which puts data into data_ and queues replies, and they send with a
 * deadline. A failed send or receive drops the connection only once and records the reason for the
 * log and for LostReason.
 */
#include "network_device.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "net_socket.h"
#include "telnet_com_port.h"

namespace cabrix {

namespace {

// Data received and not yet read is kept up to this much; beyond it the
// connection's own flow control holds the server back.
constexpr std::size_t kDataLimit = 1u << 20;
// Taken in at most per call, whatever the server keeps sending: a caller's
// wait for a modem line or for input has its own deadline, and a server
// that never stops (data or Telnet commands, which add no data) must not
// hold it past that.
constexpr std::size_t kPumpLimit = 64u << 10;

using namespace telnet;

// Maps the settings' parity code to the COM-PORT parity value: 1 odd, 2 even, 3 mark, 4 space, and
// 0 or any other code none.
std::uint8_t ParityValue(int parity) {
  switch (parity) {
    case 1:
      return kParityOdd;
    case 2:
      return kParityEven;
    case 3:
      return 4;  // mark
    case 4:
      return 5;  // space
    default:
      return kParityNone;
  }
}

// Maps stopBits 1 to one and a half and 2 to two stop bits; 0 and any other value ask for one.
std::uint8_t StopValue(int stopBits) {
  switch (stopBits) {
    case 1:
      return 3;  // one and a half
    case 2:
      return kStopTwo;
    default:
      return kStopOne;
  }
}

// Reads a four-byte answer as a big-endian number, e.g. bytes 00 00 4B 00 give 19200; an answer of
// any other length gives 0.
std::uint32_t BigEndian(const Bytes& v) {
  if (v.size() != 4) return 0;
  return (std::uint32_t{v[0]} << 24) | (std::uint32_t{v[1]} << 16) | (std::uint32_t{v[2]} << 8) |
         v[3];
}

// Every method that reads or changes the fields below holds m_. The Locked helpers expect it held
// and must not take it again, since std::mutex is not recursive.
class NetworkDevice final : public SerialDevice {
 public:
  NetworkDevice(PortUrl url, std::unique_ptr<NetSocket> socket)
      : url_(std::move(url)), socket_(std::move(socket)) {}

  // RFC 2217: the COM-PORT option, the modem lines asked for, both
  // directions purged. False with the log line in *failure.
  bool Start(std::string* failure) {
    // Raw TCP has nothing to negotiate, so the connection alone makes the open succeed.
    if (!telnet()) return true;
    std::lock_guard g(m_);
    // The greeting goes out, then the device pumps until the COM-PORT state leaves Asked or
    // kNegotiationMs pass. A drop during either step gives the drop's own log text.
    if (!SendLocked(session_.Greeting()) ||
        !AwaitLocked([&] { return session_.comPort() != ComPortSession::Option::Asked; },
                     kNegotiationMs)) {
      *failure = dropped_ ? TakeText()
                          : NetworkFailureText(url_.text, NetFailure::NoAnswer,
                                               "sem resposta à opção COM-PORT");
      return false;
    }
    if (session_.comPort() == ComPortSession::Option::Refused) {
      *failure = NetworkFailureText(url_.text, NetFailure::OptionRefused, "DONT COM-PORT");
      return false;
    }
    // Answer counts are read before the requests go out, so that a count that changes afterwards
    // proves the server answered these requests and not earlier ones.
    const unsigned control = session_.answers(kSetControl);
    const unsigned purge = session_.answers(kPurgeData);
    // One send asks to be told of CTS and DSR changes and of overrun and framing errors, then asks
    // for DTR's state and a purge of both directions.
    Bytes out = Command(kSetModemStateMask, kModemCts | kModemDsr);
    Append(out, Command(kSetLineStateMask, kLineOverrun | kLineFraming));
    Append(out, Command(kSetControl, kAskDtr));
    Append(out, Command(kPurgeData, kPurgeBoth));
    if (!SendLocked(out)) {
      *failure = TakeText();
      return false;
    }
    // The wait's result is not used here. A missing control answer only means there are no modem
    // lines, while a missing purge answer fails the open just below.
    AwaitLocked(
        [&] {
          return session_.answers(kPurgeData) != purge && session_.answers(kSetControl) != control;
        },
        kNegotiationMs);
    if (dropped_) {
      *failure = TakeText();
      return false;
    }
    if (session_.answers(kPurgeData) == purge) {
      *failure = NetworkFailureText(url_.text, NetFailure::NoAnswer, "PURGE-DATA");
      return false;
    }
    // A server whose device has modem lines tells the state of DTR when
    // asked; one that cannot (a pseudo-terminal behind it) has none, and
    // CTS and DSR read as on, as on a local pseudo-terminal.
    const Bytes& dtr = session_.lastAnswer(kSetControl);
    // A new one-byte answer of kDtrOn or kDtrOff means modem lines. No new answer, another length
    // or another value leaves modemLines_ false.
    modemLines_ = session_.answers(kSetControl) != control && dtr.size() == 1 &&
                  (dtr[0] == kDtrOn || dtr[0] == kDtrOff);
    if (!modemLines_) {
      Note("REDE - porta " + url_.text +
           ": o servidor não informa as linhas de modem; CTS e DSR lidos como ligados");
    }
    // Data taken in during negotiation came before the purge, so it is dropped and the host starts
    // with empty input.
    data_.clear();
    head_ = 0;
    return true;
  }

  // Only settings that differ from applied_ are sent, or all of them when none are applied. Apply
  // then waits until every asked command's answer count has changed.
  bool Apply(const LineSettings& line) override {
    std::lock_guard g(m_);
    if (!telnet()) {
      if (!rawNoted_) {
        rawNoted_ = true;
        Note("REDE - porta " + url_.text +
             ": TCP sem controle da porta; velocidade e linhas de modem não mudam nada");
      }
      return true;
    }
    if (dropped_) return false;
    Bytes out;
    std::vector<ComPortCommand> asked;
    const auto ask = [&](ComPortCommand c, Bytes command) {
      Append(out, command);
      asked.push_back(c);
    };
    if (!applied_ || applied_->byteSize != line.byteSize) {
      ask(kSetDataSize, Command(kSetDataSize, static_cast<std::uint8_t>(line.byteSize)));
    }
    if (!applied_ || applied_->parity != line.parity) {
      ask(kSetParity, Command(kSetParity, ParityValue(line.parity)));
    }
    if (!applied_ || applied_->stopBits != line.stopBits) {
      ask(kSetStopSize, Command(kSetStopSize, StopValue(line.stopBits)));
    }
    if (!applied_ || applied_->baud != line.baud) ask(kSetBaudRate, SetBaudRate(line.baud));
    // Nothing changed, so there is no round trip.
    if (out.empty()) return true;
    std::vector<unsigned> before;
    for (const auto c : asked) before.push_back(session_.answers(c));
    const std::size_t had = Available();
    // Nothing else goes out until the server has answered: a byte sent
    // before the new speed is set would leave at the old one.
    const bool sent = SendLocked(out);
    const bool answered = sent && AwaitLocked(
                                      [&] {
                                        for (std::size_t i = 0; i < asked.size(); ++i) {
                                          if (session_.answers(asked[i]) == before[i]) return false;
                                        }
                                        return true;
                                      },
                                      kAnswerMs);
    // Data pumped in while waiting may be what a reader blocked in WaitInput on the socket is
    // waiting for; Wake lets it look again.
    if (Available() > had) socket_->Wake();  // data taken in here is the reader's
    if (!answered) {
      if (!dropped_) {
        Note(NetworkFailureText(url_.text, NetFailure::NoAnswer,
                                "velocidade " + std::to_string(line.baud)));
      }
      // What the server now holds is unknown, so forgetting applied_ makes the next Apply send
      // every setting.
      applied_.reset();
      return false;
    }
    // Only the speed is checked against what was asked. For example, asking for 115200 and getting
    // back 9600 fails and logs both numbers.
    for (std::size_t i = 0; i < asked.size(); ++i) {
      if (asked[i] != kSetBaudRate) continue;
      const std::uint32_t got = BigEndian(session_.lastAnswer(kSetBaudRate));
      if (got != line.baud) {
        Note(NetworkFailureText(url_.text, NetFailure::NoAnswer,
                                "velocidade " + std::to_string(line.baud) +
                                    " pedida, o servidor ficou em " + std::to_string(got)));
        applied_.reset();
        return false;
      }
    }
    applied_ = line;
    return true;
  }

  // dtr_ and rts_ start empty, so the first call always sends; a later call with the same value
  // sends nothing.
  bool SetDtr(bool on) override { return SetLine(dtr_, on, on ? kDtrOn : kDtrOff); }
  bool SetRts(bool on) override { return SetLine(rts_, on, on ? kRtsOn : kRtsOff); }

  // Pumps first so that a modem-state report just received counts. Until the server has reported a
  // state, or when there are no modem lines, CTS and DSR read as on.
  int ModemStatus() override {
    std::lock_guard g(m_);
    PumpLocked();
    if (!telnet() || !modemLines_ || !session_.modemState()) return kCtsOn | kDsrOn;
    const std::uint8_t s = *session_.modemState();
    return ((s & kModemCts) ? kCtsOn : 0) | ((s & kModemDsr) ? kDsrOn : 0);
  }

  int InputQueue() override {
    std::lock_guard g(m_);
    PumpLocked();
    return static_cast<int>(Available());
  }

  // Read from the socket without taking m_.
  int OutputQueue() override { return socket_->Unsent(); }

  // Pumps only when nothing is buffered, so draining a backlog makes no socket call; a negative
  // max reads nothing. Once everything is read, the buffer empties and head_ returns to 0.
  int Read(std::uint8_t* buffer, int max) override {
    std::lock_guard g(m_);
    if (Available() == 0) PumpLocked();
    const std::size_t n = std::min(Available(), static_cast<std::size_t>(max < 0 ? 0 : max));
    std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(head_), n, buffer);
    head_ += n;
    if (head_ == data_.size()) {
      data_.clear();
      head_ = 0;
    }
    return static_cast<int>(n);
  }

  int Write(const std::uint8_t* bytes, int count) override {
    std::lock_guard g(m_);
    if (dropped_) return -1;
    Bytes out;
    if (telnet()) {
      // The caller is told count, its own bytes, whatever length the Telnet form in out has.
      AppendData({bytes, static_cast<std::size_t>(count)}, out);
    } else {
      out.assign(bytes, bytes + count);
    }
    return SendLocked(out) ? count : -1;
  }

  unsigned TakeLineErrors() override {
    std::lock_guard g(m_);
    PumpLocked();
    const std::uint8_t s = session_.TakeLineState();
    // Pumps first so that line-state reports just received are counted, then maps the session's
    // bits to kOverrun and kFramingError.
    return ((s & kLineOverrun) ? kOverrun : 0u) | ((s & kLineFraming) ? kFramingError : 0u);
  }

  // The socket wait runs without m_, so other calls and Wake go on meanwhile. The buffered count
  // is checked again under the lock afterwards.
  bool WaitInput(int timeoutMs) override {
    bool socketToo = false;
    {
      std::lock_guard g(m_);
      PumpLocked();
      if (Available() > 0) return true;
      // A connection that has ended wakes no one: only Wake() ends the wait.
      socketToo = !dropped_;
    }
    const auto w = socket_->WaitInput(timeoutMs, socketToo);
    std::lock_guard g(m_);
    // Only a readable socket is pumped; a wake-up or a time-out just reports what is already
    // buffered.
    if (w == NetSocket::Wait::Readable) PumpLocked();
    return Available() > 0;
  }

  void Wake() override { socket_->Wake(); }

  // closed_ is set before Disconnect, so LostReason stays empty and a drop noticed later adds no
  // log line.
  bool Close() override {
    std::lock_guard g(m_);
    closed_ = true;
    socket_->Disconnect();
    socket_->Wake();
    return true;
  }

  std::string TakeLogText() override {
    std::lock_guard g(m_);
    return TakeText();
  }

  std::string LostReason() override {
    std::lock_guard g(m_);
    return closed_ ? std::string() : lost_;
  }

 private:
  bool telnet() const { return url_.kind == PortUrl::Kind::Rfc2217; }
  std::size_t Available() const { return data_.size() - head_; }

  static void Append(Bytes& to, const Bytes& more) {
    to.insert(to.end(), more.begin(), more.end());
  }

  // Joins pending log lines with CRLF, e.g. two notes become "a\r\nb".
  void Note(const std::string& line) {
    if (!text_.empty()) text_ += "\r\n";
    text_ += line;
  }
  // Swapping leaves text_ empty, so each line is handed out only once.
  std::string TakeText() {
    std::string t;
    t.swap(text_);
    return t;
  }

  // Takes m_ itself, because SetDtr and SetRts call it without the lock. Without a COM-PORT server
  // or modem lines there is nothing to set, and the call counts as done.
  bool SetLine(std::optional<bool>& state, bool on, std::uint8_t value) {
    std::lock_guard g(m_);
    if (!telnet() || !modemLines_) return true;  // no lines to set: counts as done
    if (dropped_) return false;
    if (state == on) return true;
    state = on;
    return SendLocked(Command(kSetControl, value));
  }

  // Only the first failure is kept. After a Close the reason is kept in lost_ but not logged, and
  // Wake frees any reader waiting on the socket.
  void DropLocked(const std::string& reason) {
    if (dropped_) return;
    dropped_ = true;
    lost_ = NetworkFailureText(url_.text, NetFailure::Dropped, reason);
    if (!closed_) Note(lost_);
    socket_->Disconnect();
    socket_->Wake();
  }

  // An empty send succeeds with no socket call. A SendAll that fails within kSendMs drops the
  // connection.
  bool SendLocked(const Bytes& bytes) {
    if (dropped_) return false;
    if (bytes.empty()) return true;
    if (!socket_->SendAll(bytes.data(), bytes.size(), kSendMs)) {
      DropLocked(socket_->reason());
      return false;
    }
    return true;
  }

  // Takes in what has arrived, answers the server's negotiation. False once
  // the connection has ended.
  bool PumpLocked() {
    std::uint8_t buffer[4096];
    // Stops at a drop, at kDataLimit unread bytes, or after kPumpLimit bytes taken in this call.
    for (std::size_t taken = 0; !dropped_ && Available() < kDataLimit && taken < kPumpLimit;) {
      const int n = socket_->Receive(buffer, sizeof buffer);
      if (n == 0) break;
      if (n < 0) {
        DropLocked(socket_->reason());
        break;
      }
      // The buffer restarts when everything has been read. Otherwise, past kDataLimit/2 read bytes
      // the read part is erased, e.g. with head_ at 600 KiB of 700 KiB, 100 KiB stays at the
      // front.
      if (head_ > 0 && head_ == data_.size()) {
        data_.clear();
        head_ = 0;
      } else if (head_ > kDataLimit / 2) {
        data_.erase(data_.begin(), data_.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
      }
      taken += static_cast<std::size_t>(n);
      const std::span<const std::uint8_t> got(buffer, static_cast<std::size_t>(n));
      if (telnet()) {
        session_.Feed(got, data_);
        // Negotiation replies go out at once, before more is received.
        SendLocked(session_.TakeReplies());
      } else {
        data_.insert(data_.end(), got.begin(), got.end());
      }
      // A receive that did not fill the buffer ends the pump without another call.
      if (n < static_cast<int>(sizeof buffer)) break;
    }
    return !dropped_;
  }

  // Takes in what arrives until done() or the time-out; done() at the end.
  bool AwaitLocked(const std::function<bool()>& done, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      PumpLocked();
      if (done()) return true;
      if (dropped_) return false;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            end - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0) return false;
      socket_->WaitReadable(static_cast<int>(left));
    }
  }

  const PortUrl url_;
  const std::unique_ptr<NetSocket> socket_;
  std::mutex m_;
  ComPortSession session_;
  Bytes data_;  // data received, from head_ on not yet read
  std::size_t head_ = 0;
  bool dropped_ = false;
  bool closed_ = false;
  // True only when Start saw a valid DTR answer.
  bool modemLines_ = false;
  bool rawNoted_ = false;
  // The settings the server last confirmed; empty before the first Apply and after a failed one.
  std::optional<LineSettings> applied_;
  std::optional<bool> dtr_;
  std::optional<bool> rts_;
  std::string text_;  // lines for the log not yet taken
  std::string lost_;  // why the connection ended; empty while it holds
};

}  // namespace

// No negotiation is run, and nothing is sent until a caller does.
std::unique_ptr<SerialDevice> MakeNetworkDevice(const PortUrl& url,
                                                std::unique_ptr<NetSocket> socket) {
  return std::make_unique<NetworkDevice>(url, std::move(socket));
}

std::unique_ptr<SerialDevice> OpenNetworkDevice(const PortUrl& url, std::string* failure) {
  ConnectFailure why;
  auto socket = ConnectSocket(url.host, url.port, kConnectMs, &why);
  if (!socket) {
    *failure = NetworkFailureText(url.text, why.what, why.reason);
    return nullptr;
  }
  auto device = std::make_unique<NetworkDevice>(url, std::move(socket));
  // On failure the device, and with it the socket, is destroyed, and Start has already set
  // *failure.
  if (!device->Start(failure)) return nullptr;
  return device;
}

std::unique_ptr<SerialDevice> OpenUrlDevice(const std::string& name, std::string* failure) {
  const auto url = ParsePortUrl(name);
  // A name that does not parse is logged as a bad address with no reason.
  if (!url) {
    *failure = NetworkFailureText(name, NetFailure::BadAddress, "");
    return nullptr;
  }
  return OpenNetworkDevice(*url, failure);
}

}  // namespace cabrix
