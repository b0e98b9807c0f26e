#include "telnet_com_port.h"

namespace cabrix::telnet {

namespace {

// A subnegotiation longer than this is no COM-PORT message: its rest is
// dropped (the stream still ends it at IAC SE).
constexpr std::size_t kSubLimit = 64;

// Options the client takes on when the server offers them: binary (so that
// CR and NUL pass as they are) and suppress-go-ahead, both ways, and on its
// own side the COM-PORT option. Everything else is refused.
bool AcceptedForUs(std::uint8_t option) {
  return option == kBinary || option == kSuppressGoAhead || option == kComPort;
}
bool AcceptedForHim(std::uint8_t option) {
  return option == kBinary || option == kSuppressGoAhead;
}

}  // namespace

void AppendData(std::span<const std::uint8_t> data, Bytes& out) {
  for (const std::uint8_t b : data) {
    out.push_back(b);
    if (b == kIac) out.push_back(kIac);
  }
}

Bytes Command(ComPortCommand command, std::span<const std::uint8_t> value) {
  Bytes out{kIac, kSb, kComPort, command};
  AppendData(value, out);
  out.push_back(kIac);
  out.push_back(kSe);
  return out;
}

Bytes Command(ComPortCommand command, std::uint8_t value) {
  return Command(command, std::span<const std::uint8_t>(&value, 1));
}

Bytes SetBaudRate(std::uint32_t baud) {
  const std::uint8_t value[4] = {
      static_cast<std::uint8_t>(baud >> 24), static_cast<std::uint8_t>(baud >> 16),
      static_cast<std::uint8_t>(baud >> 8), static_cast<std::uint8_t>(baud)};
  return Command(kSetBaudRate, value);
}

Bytes ComPortSession::Greeting() {
  askedUs_[kBinary] = askedHim_[kBinary] = askedUs_[kComPort] = true;
  comPort_ = Option::Asked;
  return {kIac, kWill, kBinary, kIac, kDo, kBinary, kIac, kWill, kComPort};
}

void ComPortSession::Feed(std::span<const std::uint8_t> bytes, Bytes& data) {
  for (const std::uint8_t b : bytes) {
    switch (state_) {
      case State::Data:
        if (b == kIac) {
          state_ = State::Iac;
        } else {
          data.push_back(b);
        }
        break;
      case State::Iac:
        if (b == kIac) {
          data.push_back(kIac);
          state_ = State::Data;
        } else {
          StartCommand(b);
        }
        break;
      case State::Verb:
        Negotiate(verb_, b);
        state_ = State::Data;
        break;
      case State::Sub:
        if (b == kIac) {
          state_ = State::SubIac;
        } else {
          KeepSubByte(b);
        }
        break;
      case State::SubIac:
        if (b == kIac) {
          KeepSubByte(kIac);
          state_ = State::Sub;
        } else if (b == kSe) {
          EndSub();
          state_ = State::Data;
        } else {
          // A command inside a subnegotiation ends it unfinished; the
          // command itself is taken as such.
          StartCommand(b);
        }
        break;
    }
  }
}

void ComPortSession::StartCommand(std::uint8_t command) {
  if (command >= kWill && command <= kDont) {
    verb_ = command;
    state_ = State::Verb;
  } else if (command == kSb) {
    sub_.clear();
    subOverflow_ = false;
    state_ = State::Sub;
  } else {
    // NOP, data mark, go-ahead and the like: nothing for a serial line.
    state_ = State::Data;
  }
}

void ComPortSession::KeepSubByte(std::uint8_t b) {
  if (sub_.size() < kSubLimit) {
    sub_.push_back(b);
  } else {
    subOverflow_ = true;
  }
}

Bytes ComPortSession::TakeReplies() {
  Bytes out;
  out.swap(replies_);
  return out;
}

std::uint8_t ComPortSession::TakeLineState() {
  const std::uint8_t s = lineState_;
  lineState_ = 0;
  return s;
}

void ComPortSession::Reply(std::uint8_t verb, std::uint8_t option) {
  replies_.insert(replies_.end(), {kIac, verb, option});
}

void ComPortSession::Negotiate(std::uint8_t verb, std::uint8_t option) {
  switch (verb) {
    case kWill:
      if (him_[option]) break;  // already on: no answer, or the two sides loop
      if (AcceptedForHim(option)) {
        him_[option] = true;
        if (!askedHim_[option]) Reply(kDo, option);
      } else {
        Reply(kDont, option);
      }
      askedHim_[option] = false;
      break;
    case kWont:
      if (him_[option]) {
        him_[option] = false;
        Reply(kDont, option);
      }
      askedHim_[option] = false;
      break;
    case kDo:
      if (us_[option]) break;
      if (AcceptedForUs(option)) {
        us_[option] = true;
        if (!askedUs_[option]) Reply(kWill, option);
        if (option == kComPort) comPort_ = Option::Accepted;
      } else {
        Reply(kWont, option);
      }
      askedUs_[option] = false;
      break;
    case kDont:
      if (us_[option]) {
        us_[option] = false;
        Reply(kWont, option);
      }
      askedUs_[option] = false;
      if (option == kComPort) comPort_ = Option::Refused;
      break;
    default:
      break;
  }
}

void ComPortSession::EndSub() {
  if (subOverflow_ || sub_.size() < 2 || sub_[0] != kComPort) return;
  const std::uint8_t code = sub_[1];
  if (code < kServerOffset) return;  // a request from the server: not served
  const std::uint8_t command = static_cast<std::uint8_t>(code - kServerOffset);
  if (command == 0 || command >= kCommandCount) return;
  Bytes value(sub_.begin() + 2, sub_.end());
  switch (command) {
    case kNotifyLineState:
      if (!value.empty()) lineState_ |= value[0];
      break;
    case kNotifyModemState:
      if (!value.empty()) modemState_ = value[0];
      break;
    case kFlowControlSuspend:
      suspended_ = true;
      break;
    case kFlowControlResume:
      suspended_ = false;
      break;
    default:
      break;
  }
  ++answers_[command];
  lastAnswer_[command] = std::move(value);
}

}  // namespace cabrix::telnet
