/*
 * Builds and reads framed byte streams. A frame is STX, then the text with each byte in
 * NeedsEscape sent as DLE plus the byte with its high bit set, then ETX, then a check byte summing
 * everything before it. BuildCompressedFrame also collapses runs into ESC plus a count byte. Both
 * DecodeText overloads undo either form: they start after the first byte, stop at ETX or the
 * frame's end, and never read the check byte.
 */
#include "velto/frame_codec.h"

namespace velto {

bool NeedsEscape(std::uint8_t byte) {
  switch (byte) {
    case 0x02:
    case 0x03:
    case 0x04:
    case 0x05:
    case 0x06:
    case 0x10:
    case 0x11:
    case 0x13:
    case 0x15:
    case 0x18:
    case 0x1B:
      return true;
    default:
      return false;
  }
}

std::uint8_t CheckByte(std::span<const std::uint8_t> bytes) {
  unsigned sum = 0;
  for (std::uint8_t b : bytes) sum += b;
  return static_cast<std::uint8_t>(sum & 0xFFu);
}

// out must have room for 2 * text.size() + 3 bytes, the case where every byte is escaped.
std::size_t BuildFrame(std::span<const std::uint8_t> text, std::uint8_t* out) {
  std::size_t n = 0;
  out[n++] = kSTX;
  for (std::uint8_t b : text) {
    if (NeedsEscape(b)) {
      out[n++] = kDLE;
      out[n++] = static_cast<std::uint8_t>(b | 0x80u);
    } else {
      out[n++] = b;
    }
  }
  out[n++] = kETX;
  out[n] = CheckByte({out, n});
  return n + 1;
}

std::vector<std::uint8_t> BuildFrame(std::span<const std::uint8_t> text) {
  std::vector<std::uint8_t> frame(2 * text.size() + 3);
  frame.resize(BuildFrame(text, frame.data()));
  return frame;
}

namespace {

void PutEscaped(std::vector<std::uint8_t>& out, std::uint8_t b) {
  if (NeedsEscape(b)) {
    out.push_back(kDLE);
    out.push_back(static_cast<std::uint8_t>(b | 0x80u));
  } else {
    out.push_back(b);
  }
}

// The count byte is the number of extra copies plus 31, so it stays between 21h and 7Eh and never
// matches a byte NeedsEscape lists.
constexpr std::size_t kMaxRepeatsPerPair = 0x7E - 31;  // count byte 7Eh: 95 more

}  // namespace

std::vector<std::uint8_t> BuildCompressedFrame(std::span<const std::uint8_t> text) {
  std::vector<std::uint8_t> out;
  out.reserve(2 * text.size() + 3);
  out.push_back(kSTX);
  std::size_t i = 0;
  while (i < text.size()) {
    const std::uint8_t c = text[i];
    std::size_t run = 1;
    while (i + run < text.size() && text[i + run] == c) ++run;
    PutEscaped(out, c);
    std::size_t more = run - 1;
    const std::size_t cost = NeedsEscape(c) ? 2 : 1;
    // A repeat pair costs two bytes: worth it once it replaces more than that.
    while (more * cost > 2) {
      const std::size_t chunk = more < kMaxRepeatsPerPair ? more : kMaxRepeatsPerPair;
      out.push_back(kESC);
      out.push_back(static_cast<std::uint8_t>(chunk + 31));
      more -= chunk;
    }
    for (; more > 0; --more) PutEscaped(out, c);
    i += run;
  }
  out.push_back(kETX);
  out.push_back(CheckByte(out));
  return out;
}

DecodedText DecodeText(std::span<const std::uint8_t> frame, std::uint8_t* dest, std::size_t size) {
  DecodedText r;
  const std::size_t n = frame.size();
  std::size_t i = 0;
  std::size_t j = 1;
  auto store = [&](std::uint8_t b) {
    dest[i++] = b;
    if (i < size) dest[i] = 0;
  };
  while (j < n) {
    // Stops once dest is full, even with text left, so fits turns false.
    if (i >= size) break;
    const std::uint8_t b = frame[j++];
    if (b == kETX) break;
    if (b == kESC) {
      if (j >= n) break;
      const std::uint8_t count = frame[j++];
      if (i == 0) continue;  // nothing stored yet: nothing to repeat
      const std::uint8_t last = dest[i - 1];
      // A count of 22h gives 22h − 31 = 3 copies of the last stored byte, stopping early when dest
      // fills.
      for (unsigned k = static_cast<std::uint8_t>(count - 31); k > 0 && i < size; --k) store(last);
    } else if (b == kDLE) {
      if (j >= n) break;
      // Clearing bit 7 turns an escaped 82h back into 02h.
      store(static_cast<std::uint8_t>(frame[j++] & 0x7Fu));
    } else {
      store(b);
    }
  }
  r.stored = i;
  // The text fits only when its terminating zero fits behind it.
  r.fits = i < size;
  return r;
}

std::vector<std::uint8_t> DecodeText(std::span<const std::uint8_t> frame) {
  std::vector<std::uint8_t> out;
  for (std::size_t j = 1; j < frame.size();) {
    const std::uint8_t b = frame[j++];
    if (b == kETX) break;
    if (b == kESC) {
      if (j >= frame.size()) break;
      const std::uint8_t count = frame[j++];
      if (out.empty()) continue;
      out.insert(out.end(), static_cast<std::uint8_t>(count - 31), out.back());
    } else if (b == kDLE) {
      if (j >= frame.size()) break;
      out.push_back(static_cast<std::uint8_t>(frame[j++] & 0x7Fu));
    } else {
      out.push_back(b);
    }
  }
  return out;
}

}  // namespace velto
