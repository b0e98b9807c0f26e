// The client's side of a serial port served over Telnet with the COM-PORT
// option: the byte stream from the server taken apart into data, option
// negotiation and COM-PORT answers and notifications, and the commands the
// client sends. Plain state, no sockets: the network device feeds it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace cabrix::telnet {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint8_t kIac = 255;
inline constexpr std::uint8_t kDont = 254;
inline constexpr std::uint8_t kDo = 253;
inline constexpr std::uint8_t kWont = 252;
inline constexpr std::uint8_t kWill = 251;
inline constexpr std::uint8_t kSb = 250;
inline constexpr std::uint8_t kSe = 240;

inline constexpr std::uint8_t kBinary = 0;
inline constexpr std::uint8_t kEcho = 1;
inline constexpr std::uint8_t kSuppressGoAhead = 3;
inline constexpr std::uint8_t kComPort = 44;

// The client's COM-PORT commands; the server answers each with its code + 100.
enum ComPortCommand : std::uint8_t {
  kSetBaudRate = 1,
  kSetDataSize = 2,
  kSetParity = 3,
  kSetStopSize = 4,
  kSetControl = 5,
  kNotifyLineState = 6,
  kNotifyModemState = 7,
  kFlowControlSuspend = 8,
  kFlowControlResume = 9,
  kSetLineStateMask = 10,
  kSetModemStateMask = 11,
  kPurgeData = 12,
};
inline constexpr std::uint8_t kServerOffset = 100;
inline constexpr std::size_t kCommandCount = 13;

// SET-CONTROL values.
inline constexpr std::uint8_t kAskDtr = 7;
inline constexpr std::uint8_t kDtrOn = 8;
inline constexpr std::uint8_t kDtrOff = 9;
inline constexpr std::uint8_t kAskRts = 10;
inline constexpr std::uint8_t kRtsOn = 11;
inline constexpr std::uint8_t kRtsOff = 12;
// SET-PARITY and SET-STOPSIZE values.
inline constexpr std::uint8_t kParityNone = 1;
inline constexpr std::uint8_t kParityOdd = 2;
inline constexpr std::uint8_t kParityEven = 3;
inline constexpr std::uint8_t kStopOne = 1;
inline constexpr std::uint8_t kStopTwo = 2;
// PURGE-DATA: both directions.
inline constexpr std::uint8_t kPurgeBoth = 3;
// Line-state and modem-state bits.
inline constexpr std::uint8_t kLineOverrun = 0x02;
inline constexpr std::uint8_t kLineFraming = 0x08;
inline constexpr std::uint8_t kModemCts = 0x10;
inline constexpr std::uint8_t kModemDsr = 0x20;

// Data for the server: every 0xFF doubled.
void AppendData(std::span<const std::uint8_t> data, Bytes& out);
// One COM-PORT command with its value (0xFF in the value doubled).
Bytes Command(ComPortCommand command, std::span<const std::uint8_t> value);
Bytes Command(ComPortCommand command, std::uint8_t value);
// SET-BAUDRATE: four bytes, most significant first.
Bytes SetBaudRate(std::uint32_t baud);

class ComPortSession {
 public:
  enum class Option { Asked, Accepted, Refused };

  // What the client says first: binary both ways and the COM-PORT option.
  Bytes Greeting();

  // Takes bytes from the server in any pieces: data bytes are appended to
  // `data`; commands are taken out wherever they fall, split or not.
  void Feed(std::span<const std::uint8_t> bytes, Bytes& data);
  // The negotiation answers owed to the server since the last call.
  Bytes TakeReplies();

  Option comPort() const { return comPort_; }
  bool binaryOut() const { return us_[kBinary]; }
  bool binaryIn() const { return him_[kBinary]; }
  // How many answers to a command came, and the value of the last one.
  unsigned answers(ComPortCommand command) const { return answers_[command]; }
  const Bytes& lastAnswer(ComPortCommand command) const { return lastAnswer_[command]; }
  // The last modem state the server notified; none before the first.
  std::optional<std::uint8_t> modemState() const { return modemState_; }
  // Line-state bits notified since the last call.
  std::uint8_t TakeLineState();
  // Whether the server asked the client to stop sending.
  bool suspended() const { return suspended_; }

 private:
  enum class State { Data, Iac, Verb, Sub, SubIac };
  // The byte after IAC (other than a second IAC): a negotiation verb, the
  // start of a subnegotiation, or a command with nothing to do.
  void StartCommand(std::uint8_t command);
  // One byte of a subnegotiation, kept up to its limit.
  void KeepSubByte(std::uint8_t b);
  void Negotiate(std::uint8_t verb, std::uint8_t option);
  void EndSub();
  void Reply(std::uint8_t verb, std::uint8_t option);

  State state_ = State::Data;
  std::uint8_t verb_ = 0;
  Bytes sub_;
  bool subOverflow_ = false;
  Bytes replies_;
  // Option states: ours (the server said DO) and the server's (it said WILL),
  // and those the client asked for and still waits on.
  std::array<bool, 256> us_{};
  std::array<bool, 256> him_{};
  std::array<bool, 256> askedUs_{};
  std::array<bool, 256> askedHim_{};
  Option comPort_ = Option::Asked;
  std::array<unsigned, kCommandCount> answers_{};
  std::array<Bytes, kCommandCount> lastAnswer_{};
  std::optional<std::uint8_t> modemState_;
  std::uint8_t lineState_ = 0;
  bool suspended_ = false;
};

}  // namespace cabrix::telnet
