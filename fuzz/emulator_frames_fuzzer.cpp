// The printer emulator's frame receiver on any bytes from the host.
//
// Input: a byte choosing the longest frame kept (16 to 4096 bytes in steps
// of 16), then batches: a length byte and that many bytes of the line.
#include <algorithm>

#include "fuzz_target.h"
#include "link/frame_receiver.h"
#include "velto/frame_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Reader in(data, size);
  const std::size_t maxFrame = 16u * (1u + in.Byte());
  velto::emu::FrameReceiver receiver(maxFrame);
  std::vector<velto::emu::LinkEvent> events;
  std::size_t ends = 0;  // ETX bytes: no frame event comes without one
  while (!in.Empty()) {
    const auto batch = in.Bytes(in.Byte());
    ends += static_cast<std::size_t>(std::count(batch.begin(), batch.end(), velto::kETX));
    receiver.Feed(batch, events);
  }
  std::size_t frames = 0;
  for (const auto& e : events) {
    if (e.kind == velto::emu::LinkEvent::Kind::Frame ||
        e.kind == velto::emu::LinkEvent::Kind::BadFrame)
      ++frames;
    if (e.kind != velto::emu::LinkEvent::Kind::Frame) FUZZ_CHECK(e.text.empty());
  }
  FUZZ_CHECK(frames <= ends);

  // Whatever came before, a stray byte and then a whole frame that fits give
  // that frame's text.
  const std::string_view text = "recovered";
  const auto frame =
      velto::BuildFrame({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  events.clear();
  const std::uint8_t stray = 'A';
  receiver.Feed({&stray, 1}, events);
  events.clear();
  receiver.Feed(frame, events);
  if (frame.size() <= maxFrame) {
    FUZZ_CHECK(events.size() == 1 && events[0].kind == velto::emu::LinkEvent::Kind::Frame);
    FUZZ_CHECK(std::ranges::equal(events[0].text, text));
  }
  return 0;
}
