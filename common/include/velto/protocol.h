// Facts of the printer's command protocol that the console, the libraries and
// the emulator all speak: the fixed commands of the block-wise readings, the
// line speeds, and the head of a reply.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velto {

// The continuation request (ESC included): the next block of a block-wise
// reading.
inline constexpr std::string_view kContinueCommand = "\x1b.++}";

// The interruption: the printer drops the reading under way (command 41
// with the parameter "N").
inline constexpr std::string_view kInterruptCommand = "\x1b.41N}";

// The speed probe: the printer answers it with a text that begins with the
// same three characters, whatever it is doing, and changes nothing. Its answer is the one reply
// that can be told from every other, so it also marks where the printer's
// answers to earlier commands end.
inline constexpr std::string_view kSpeedProbe = "*34";

// The printer's end-of-data reply of a block-wise reading.
inline constexpr std::string_view kEndOfDataReply = ".]}";

// The line speeds a printer runs at, slowest first.
inline constexpr std::array<int, 5> kLineSpeeds = {9600, 19200, 38400, 57600, 115200};

// True for a speed of kLineSpeeds.
constexpr bool IsLineSpeed(int baud) {
  for (const int speed : kLineSpeeds)
    if (speed == baud) return true;
  return false;
}

// The line speeds in words, as refusals and usage texts name them:
// "9600, 19200, 38400, 57600", then `last` (" or ", " nem ") and "115200".
std::string LineSpeedsInWords(std::string_view last);

// The longest command the printer takes, ESC included: the console's send
// buffer holds this many characters, and no part of the toolkit sends more.
inline constexpr std::size_t kMaxCommandLength = 1200;

// The head of a block of a reading: ".", "+" and four status characters;
// the block's data follows up to the closing "}".
inline constexpr std::size_t kBlockHeadLength = 6;

// The data of a block of a reading: what follows the block's head, without
// the closing "}" (a reply that does not close gives all that follows the
// head). Empty for a reply no longer than its head. The data may itself hold
// "}": only the last character closes the block.
constexpr std::string_view BlockData(std::string_view reply) {
  if (reply.size() <= kBlockHeadLength) return {};
  std::string_view data = reply.substr(kBlockHeadLength);
  if (data.ends_with('}')) data.remove_suffix(1);
  return data;
}

// What a reply's head says: the character after its leading ".".
enum class ReplyHead {
  kAccepted,   // ".+": the command was carried out; a block-wise reading's block
  kRefused,    // ".-": the printer refused, with its code and text
  kEndOfData,  // ".]": a block-wise reading has nothing more
  kNone,       // anything else: not a reply of the printer
};

ReplyHead HeadOf(std::string_view reply);

// A refusal ".-NNNN text}": the four characters of its code and the text
// after the space, without the closing "}". Empty for any other reply.
struct Refusal {
  std::string code;
  std::string text;
};
std::optional<Refusal> RefusalOf(std::string_view reply);

}  // namespace velto
