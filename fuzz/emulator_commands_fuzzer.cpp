// The printer emulator's command side: a fresh printer (its fiscal state in
// memory) runs any sequence of command texts.
//
// Input: a byte choosing the printer (bit 0: the Kova line rather than the
// Pirel; bit 1: without the QX extensions), then the command texts one after
// the other, each ended by "}" (ESC "." and the number first, as the console
// sends them; "\x1b.++}" continues a reading).
#include "fuzz_target.h"
#include "printer/errors.h"
#include "printer/printer.h"

namespace {

// 5 March 2024, 10:00, in civil seconds; the clock moves a minute a command.
constexpr std::int64_t kStart = 1709632800;

bool IsReply(const std::string& reply) {
  if (reply == "*34") return true;  // the speed probe's echo
  return reply.size() >= 3 && reply[0] == '.' &&
         (reply[1] == '+' || reply[1] == '-' || reply[1] == ']') &&
         reply.find('}') == reply.size() - 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string kStorageError = velto::emu::ErrorReply(velto::emu::ErrorCode::kStorage);
  std::int64_t now = kStart;
  velto::emu::PrinterOptions options;
  fuzz::Reader in(data, size);
  const std::uint8_t choice = in.Byte();
  options.line = (choice & 1) ? velto::emu::ModelLine::Kova : velto::emu::ModelLine::Pirel;
  options.qx = (choice & 2) == 0;
  options.localClock = [&now] { return now; };
  const auto printer = velto::emu::MakePrinter(options);

  const auto commands = in.Rest();
  for (const std::string& command : fuzz::SplitAfterBrace(
           {reinterpret_cast<const char*>(commands.data()), commands.size()}, 64)) {
    const std::string reply = printer->Execute(command);
    FUZZ_CHECK(IsReply(reply));
    // The state lives in memory, where storing cannot fail: a storage error
    // is an exception from the command's own code.
    FUZZ_CHECK(reply != kStorageError);
    now += 60;
  }
  return 0;
}
