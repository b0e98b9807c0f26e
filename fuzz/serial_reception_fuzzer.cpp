// The serial library's reception: ParseInput over whatever the line brings,
// TakeFrame with the host's areas of any size, in any interleaving.
//
// Input: a sequence of operations. A byte below 80h feeds the next (byte + 1)
// bytes to ParseInput as one batch; a byte from 80h takes a frame into an
// area of ((byte & 7Fh) + 1) * 32 bytes.
#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include "framing.h"
#include "fuzz_target.h"
#include "line_io.h"
#include "link.h"
#include "platform.h"
#include "port.h"
#include "velto/frame_codec.h"

namespace {

// The printer's end of the line: modem lines on, every answer kept.
std::vector<std::uint8_t>& Answers() {
  static std::vector<std::uint8_t> answers;
  return answers;
}

class AnswerSink final : public cabrix::SerialDevice {
 public:
  bool Apply(const cabrix::LineSettings&) override { return true; }
  bool SetDtr(bool) override { return true; }
  bool SetRts(bool) override { return true; }
  int ModemStatus() override { return cabrix::kCtsOn | cabrix::kDsrOn; }
  int InputQueue() override { return 0; }
  int OutputQueue() override { return 0; }
  int Read(std::uint8_t*, int) override { return 0; }
  int Write(const std::uint8_t* bytes, int count) override {
    Answers().insert(Answers().end(), bytes, bytes + count);
    return count;
  }
  unsigned TakeLineErrors() override { return 0; }
  bool WaitInput(int) override { return false; }
  void Wake() override {}
  bool Close() override { return true; }
};

// A fresh link as ECFOpenSerial leaves it, with the log and dialogs off.
bool OpenLink(cabrix::Link& link) {
  link.settings.logMode = 0;
  link.settings.showDialogs = 0;
  link.ports.opener = [](int, std::string*) { return std::make_unique<AnswerSink>(); };
  if (cabrix::SioOpenPort(link, 0, 3072, 3072).failed()) return false;
  link.bufferLock.CreateFree();
  return true;
}

std::size_t Count(std::uint8_t b) {
  return static_cast<std::size_t>(std::count(Answers().begin(), Answers().end(), b));
}

// A frame the host took: STX, a body free of the link's control bytes, ETX,
// a check byte that matches; zeros behind it.
void CheckTaken(const std::vector<std::uint8_t>& area, int length) {
  FUZZ_CHECK(length >= 3);
  FUZZ_CHECK(static_cast<std::size_t>(length) < area.size());
  const auto n = static_cast<std::size_t>(length);
  FUZZ_CHECK(area[0] == velto::kSTX);
  FUZZ_CHECK(area[n - 2] == velto::kETX);
  for (std::size_t i = 1; i + 2 < n; ++i) {
    const std::uint8_t b = area[i];
    FUZZ_CHECK(b != velto::kSTX && b != velto::kETX && b != velto::kACK && b != velto::kNAK &&
               b != velto::kXON && b != velto::kXOFF);
  }
  FUZZ_CHECK(velto::CheckByte(std::span(area).first(n - 1)) == area[n - 1]);
  FUZZ_CHECK(std::all_of(area.begin() + length, area.end(), [](std::uint8_t b) { return b == 0; }));
}

// Takes every frame still waiting; how many there were.
std::size_t Drain(cabrix::Link& link) {
  std::vector<std::uint8_t> area(cabrix::kReceptionSize);
  std::size_t frames = 0;
  for (;;) {
    const int n = cabrix::TakeFrame(link, area.data(), static_cast<int>(area.size()));
    if (n == 0) break;
    CheckTaken(area, n);
    ++frames;
  }
  FUZZ_CHECK(link.reception.Unread() == 0);
  return frames;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto owned = std::make_unique<cabrix::Link>();
  cabrix::Link& link = *owned;
  FUZZ_CHECK(OpenLink(link));
  Answers().clear();

  fuzz::Reader in(data, size);
  std::size_t taken = 0;
  std::size_t tooLong = 0;
  while (!in.Empty()) {
    const std::uint8_t op = in.Byte();
    if (op < 0x80) {
      const auto batch = in.Bytes(op + 1u);
      cabrix::ParseInput(link, batch.data(), static_cast<int>(batch.size()));
    } else {
      std::vector<std::uint8_t> area(((op & 0x7Fu) + 1u) * 32u, 0xEE);
      const int n = cabrix::TakeFrame(link, area.data(), static_cast<int>(area.size()));
      FUZZ_CHECK(n >= -2 && n != -1);
      if (n > 0) {
        CheckTaken(area, n);
        ++taken;
      } else if (n == -2) {
        ++tooLong;  // dropped, as the host drops it
      }
    }
    FUZZ_CHECK(link.reception.Unread() >= 0 &&
               link.reception.count.load() < cabrix::kReceptionSize);
    const std::uint8_t last = link.handOver.lastAck.load();
    FUZZ_CHECK(last == 0 || last == velto::kACK || last == velto::kNAK);
  }
  taken += Drain(link);

  // Every answer is one ACK or NAK byte, and every acknowledged frame reached
  // the host (or was too long for the area it was taken into).
  FUZZ_CHECK(Count(velto::kACK) + Count(velto::kNAK) == Answers().size());
  FUZZ_CHECK(Count(velto::kACK) >= taken && Count(velto::kACK) <= taken + tooLong);

  // Whatever came before, a stray byte and then a good frame are
  // acknowledged and reach the host intact.
  // (The stray byte may be the check byte of a frame left open above.)
  const std::uint8_t stray = 'A';
  cabrix::ParseInput(link, &stray, 1);
  Drain(link);
  Answers().clear();
  const std::string_view text = "recovered";
  const std::vector<std::uint8_t> frame =
      velto::BuildFrame({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  cabrix::ParseInput(link, frame.data(), static_cast<int>(frame.size()));
  FUZZ_CHECK(Answers() == std::vector<std::uint8_t>{velto::kACK});
  std::vector<std::uint8_t> area(4096);
  FUZZ_CHECK(cabrix::TakeFrame(link, area.data(), static_cast<int>(area.size())) ==
             static_cast<int>(frame.size()));
  FUZZ_CHECK(std::equal(frame.begin(), frame.end(), area.begin()));
  return 0;
}
