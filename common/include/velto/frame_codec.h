// The serial link's frame: STX, body, ETX, check byte.
//
// Both sides of the link use these routines: the serial library and the
// printer emulator build frames with them and decode the text of a frame
// received from the other side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace velto {

inline constexpr std::uint8_t kSTX = 0x02;
inline constexpr std::uint8_t kETX = 0x03;
inline constexpr std::uint8_t kACK = 0x06;
inline constexpr std::uint8_t kDLE = 0x10;
inline constexpr std::uint8_t kXON = 0x11;
inline constexpr std::uint8_t kXOFF = 0x13;
inline constexpr std::uint8_t kNAK = 0x15;
inline constexpr std::uint8_t kESC = 0x1B;

// Longest text one frame carries, and the longest frame that text can make
// (every byte escaped, plus STX, ETX and the check byte).
inline constexpr std::size_t kMaxText = 3072;
inline constexpr std::size_t kMaxFrame = 2 * kMaxText + 3;

// True for the bytes that travel as DLE followed by the byte ORed with 80h.
bool NeedsEscape(std::uint8_t byte);

// Sum modulo 256 of the bytes.
std::uint8_t CheckByte(std::span<const std::uint8_t> bytes);

// Builds the frame of a text into out (which holds at least 2 * text.size() + 3
// bytes) and returns its length, STX to check byte.
std::size_t BuildFrame(std::span<const std::uint8_t> text, std::uint8_t* out);
std::vector<std::uint8_t> BuildFrame(std::span<const std::uint8_t> text);

// Builds a frame as the printer sends it: like BuildFrame, but a run of one
// character is shortened to the character, ESC and a count byte (the
// character occurs count - 31 more times) wherever that makes the frame
// shorter. Count bytes stay within 20h..7Eh, so they never look like a
// control byte on the line.
std::vector<std::uint8_t> BuildCompressedFrame(std::span<const std::uint8_t> text);

// Result of decoding a frame's text into a bounded destination.
struct DecodedText {
  std::size_t stored = 0;  // text bytes stored (a zero follows each)
  bool fits = false;       // the whole text and its terminating zero fit
};

// Decodes the text of a frame (STX first) into dest, which the caller has
// already filled with zeros: DLE pairs are restored, an ESC with its count
// repeats the last stored character, ETX ends the text. A repeat pair before
// any character has been stored has nothing to repeat and adds nothing.
DecodedText DecodeText(std::span<const std::uint8_t> frame, std::uint8_t* dest, std::size_t size);

// The same, without a size limit.
std::vector<std::uint8_t> DecodeText(std::span<const std::uint8_t> frame);

}  // namespace velto
