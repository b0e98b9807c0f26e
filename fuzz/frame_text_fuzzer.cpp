// The frame codec's text decoding, as both ends of the link run it on the
// bytes of a received frame, and its round trip with the frame builders.
//
// Input: one byte choosing the size of the bounded destination, then the
// frame's bytes (STX first, as the receivers hand them over).
#include <algorithm>
#include <vector>

#include "fuzz_target.h"
#include "velto/frame_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Reader in(data, size);
  const std::size_t capacity = static_cast<std::size_t>(in.Byte()) * 3;
  const auto frame = in.Rest();

  const std::vector<std::uint8_t> whole = velto::DecodeText(frame);

  // The bounded form writes only inside its destination (exactly capacity
  // bytes, so that a write past it is caught), stores the start of the same
  // text and says whether all of it fit with its terminating zero.
  std::vector<std::uint8_t> dest(capacity, 0);
  const velto::DecodedText bounded = velto::DecodeText(frame, dest.data(), dest.size());
  FUZZ_CHECK(bounded.stored <= capacity);
  FUZZ_CHECK(bounded.fits == (whole.size() < capacity));
  FUZZ_CHECK(bounded.stored == std::min(whole.size(), capacity));
  FUZZ_CHECK(std::equal(dest.begin(), dest.begin() + static_cast<std::ptrdiff_t>(bounded.stored),
                        whole.begin()));
  if (bounded.stored < capacity) FUZZ_CHECK(dest[bounded.stored] == 0);

  // The same bytes taken as a text: every frame built from it decodes back
  // to it, and the compressed one is never longer than the plain one.
  const std::span<const std::uint8_t> text = frame.first(std::min(frame.size(), velto::kMaxText));
  const std::vector<std::uint8_t> plain = velto::BuildFrame(text);
  FUZZ_CHECK(plain.size() <= 2 * text.size() + 3);
  FUZZ_CHECK(velto::CheckByte(std::span(plain).first(plain.size() - 1)) == plain.back());
  FUZZ_CHECK(std::ranges::equal(velto::DecodeText(plain), text));
  const std::vector<std::uint8_t> packed = velto::BuildCompressedFrame(text);
  FUZZ_CHECK(packed.size() <= plain.size());
  FUZZ_CHECK(velto::CheckByte(std::span(packed).first(packed.size() - 1)) == packed.back());
  FUZZ_CHECK(std::ranges::equal(velto::DecodeText(packed), text));
  // Between STX and ETX no byte of either frame may look like a control
  // byte of the link.
  for (const auto* built : {&plain, &packed}) {
    for (std::size_t i = 1; i + 2 < built->size(); ++i) {
      const std::uint8_t b = (*built)[i];
      FUZZ_CHECK(b != velto::kSTX && b != velto::kETX && b != velto::kACK && b != velto::kNAK &&
                 b != velto::kXON && b != velto::kXOFF);
    }
  }
  return 0;
}
