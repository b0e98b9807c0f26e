// The Telnet COM-PORT client's stream parser, over whatever a server sends.
//
// Input: a first byte that sets the size of the reads (1 to 64 bytes, 0 for
// one read), then the stream. Promises checked: the data and the answers
// owed do not depend on where the reads split the stream; answers are whole
// negotiation triples; there is never more data than input; and data sent
// the client's way (doubled FFh) comes back out unchanged.
#include <algorithm>
#include <optional>
#include <span>

#include "fuzz_target.h"
#include "telnet_com_port.h"

namespace {

using cabrix::telnet::Bytes;
using cabrix::telnet::ComPortSession;

struct Result {
  Bytes data;
  Bytes replies;
  ComPortSession::Option comPort;
  std::optional<std::uint8_t> modem;
};

Result Run(std::span<const std::uint8_t> stream, std::size_t piece) {
  ComPortSession session;
  session.Greeting();
  Result r;
  if (piece == 0) piece = std::max<std::size_t>(stream.size(), 1);
  for (std::size_t i = 0; i < stream.size(); i += piece) {
    session.Feed(stream.subspan(i, std::min(piece, stream.size() - i)), r.data);
    const Bytes replies = session.TakeReplies();
    r.replies.insert(r.replies.end(), replies.begin(), replies.end());
  }
  r.comPort = session.comPort();
  r.modem = session.modemState();
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Reader in(data, size);
  const std::size_t piece = in.Byte() % 65;
  const auto stream = in.Rest();

  const Result whole = Run(stream, 0);
  const Result split = Run(stream, piece);
  FUZZ_CHECK(split.data == whole.data);
  FUZZ_CHECK(split.replies == whole.replies);
  FUZZ_CHECK(split.comPort == whole.comPort);
  FUZZ_CHECK(split.modem == whole.modem);
  FUZZ_CHECK(whole.data.size() <= stream.size());
  FUZZ_CHECK(whole.replies.size() % 3 == 0);
  for (std::size_t i = 0; i < whole.replies.size(); i += 3) {
    FUZZ_CHECK(whole.replies[i] == cabrix::telnet::kIac);
    FUZZ_CHECK(whole.replies[i + 1] >= cabrix::telnet::kWill &&
               whole.replies[i + 1] <= cabrix::telnet::kDont);
  }

  Bytes escaped;
  cabrix::telnet::AppendData(stream, escaped);
  const Result back = Run(escaped, piece);
  FUZZ_CHECK(std::equal(back.data.begin(), back.data.end(), stream.begin(), stream.end()));
  FUZZ_CHECK(back.replies.empty());
  return 0;
}
