// The Telnet COM-PORT client's stream handling on crafted byte streams: data
// kept byte for byte whatever the commands around it and wherever the reads
// split them, the negotiation answered as a client must, the server's
// answers and notifications taken in.
#include "telnet_com_port.h"

#include <gtest/gtest.h>

#include <string>

namespace cabrix::telnet {
namespace {

Bytes Of(std::initializer_list<int> bytes) {
  Bytes out;
  for (int b : bytes) out.push_back(static_cast<std::uint8_t>(b));
  return out;
}

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// What ser2net sends first on a connection with the COM-PORT option.
const Bytes kServerOpening = Of({kIac, kWill, kSuppressGoAhead,
                                 kIac, kDo,   kSuppressGoAhead,
                                 kIac, kWill, kEcho,
                                 kIac, kDont, kEcho,
                                 kIac, kDo,   kBinary,
                                 kIac, kWill, kBinary,
                                 kIac, kDo,   kComPort});

struct Fed {
  Bytes data;
  Bytes replies;
  ComPortSession session;
};

// Feeds the stream in pieces of `piece` bytes (0: whole).
void FeedInPieces(Fed& f, const Bytes& stream, std::size_t piece) {
  if (piece == 0) piece = stream.size() ? stream.size() : 1;
  for (std::size_t i = 0; i < stream.size(); i += piece) {
    const std::size_t n = std::min(piece, stream.size() - i);
    f.session.Feed({stream.data() + i, n}, f.data);
    const Bytes r = f.session.TakeReplies();
    f.replies.insert(f.replies.end(), r.begin(), r.end());
  }
}

TEST(TelnetComPort, DataComesThroughWhereverTheReadsSplitTheCommands) {
  struct Case {
    const char* what;
    Bytes stream;
    Bytes data;
  };
  const Bytes frame = Of({0x02, '.', '+', 0x0D, 0x00, 0xFF, 0x0A, '}', 0x03, 0x1B});
  const Case cases[] = {
      {"plain data with CR NUL", Of({'a', 0x0D, 0x00, 'b', 0x0D, 0x0A}),
       Of({'a', 0x0D, 0x00, 'b', 0x0D, 0x0A})},
      {"doubled FFh", Of({'x', kIac, kIac, 'y', kIac, kIac, kIac, kIac}),
       Of({'x', 0xFF, 'y', 0xFF, 0xFF})},
      {"the server's opening before data", kServerOpening + Of({'o', 'k'}), Of({'o', 'k'})},
      {"a modem-state notification inside a frame",
       Of({0x02, '.', kIac, kSb, kComPort, 107, 0x30, kIac, kSe, '+', 0x03}),
       Of({0x02, '.', '+', 0x03})},
      {"a notification whose value is FFh",
       Of({'a', kIac, kSb, kComPort, 107, kIac, kIac, kIac, kSe, 'b'}), Of({'a', 'b'})},
      {"NOP, go-ahead and data mark", Of({'a', kIac, 241, 'b', kIac, 249, kIac, 242, 'c'}),
       Of({'a', 'b', 'c'})},
      {"an unknown subnegotiation", Of({'a', kIac, kSb, 24, 1, 2, 3, kIac, kSe, 'b'}),
       Of({'a', 'b'})},
      {"a frame holding FFh between answers",
       Of({kIac, kSb, kComPort, 101, 0, 0, 0x96, 0, kIac, kSe}) +
           Of({0x02, '.', '+', 0x0D, 0x00, kIac, kIac, 0x0A, '}', 0x03, 0x1B}) +
           Of({kIac, kWill, kBinary}),
       frame},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (std::size_t piece = 0; piece <= c.stream.size(); ++piece) {
      SCOPED_TRACE("pieces of " + std::to_string(piece));
      Fed f;
      f.session.Greeting();
      FeedInPieces(f, c.stream, piece);
      EXPECT_EQ(f.data, c.data);
    }
  }
}

TEST(TelnetComPort, AnswersTheServersOptionsAsAClientThatWantsOnlyWhatItNeeds) {
  Fed f;
  const Bytes greeting = f.session.Greeting();
  EXPECT_EQ(greeting, Of({kIac, kWill, kBinary, kIac, kDo, kBinary, kIac, kWill, kComPort}));
  EXPECT_EQ(f.session.comPort(), ComPortSession::Option::Asked);
  FeedInPieces(f, kServerOpening, 1);
  // Suppress-go-ahead taken both ways, echo refused; binary and COM-PORT were
  // asked for, so the server's agreement needs no answer.
  EXPECT_EQ(f.replies,
            Of({kIac, kDo, kSuppressGoAhead, kIac, kWill, kSuppressGoAhead, kIac, kDont, kEcho}));
  EXPECT_EQ(f.session.comPort(), ComPortSession::Option::Accepted);
  EXPECT_TRUE(f.session.binaryIn());
  EXPECT_TRUE(f.session.binaryOut());

  // An offer repeated is not answered again (the two sides would loop);
  // unknown options are refused each time they are offered.
  f.replies.clear();
  FeedInPieces(f,
               Of({kIac, kWill, kSuppressGoAhead, kIac, kDo, kBinary, kIac, kWill, 24, kIac, kDo,
                   31, kIac, kDont, 99}),
               0);
  EXPECT_EQ(f.replies, Of({kIac, kDont, 24, kIac, kWont, 31}));

  // An option switched off is agreed to once.
  f.replies.clear();
  FeedInPieces(f, Of({kIac, kWont, kBinary, kIac, kWont, kBinary}), 0);
  EXPECT_EQ(f.replies, Of({kIac, kDont, kBinary}));
  EXPECT_FALSE(f.session.binaryIn());
}

TEST(TelnetComPort, AServerThatRefusesTheComPortOptionIsSeen) {
  for (const Bytes& refusal :
       {Of({kIac, kDont, kComPort}), Of({kIac, kDo, kComPort, kIac, kDont, kComPort})}) {
    Fed f;
    f.session.Greeting();
    FeedInPieces(f, refusal, 1);
    EXPECT_EQ(f.session.comPort(), ComPortSession::Option::Refused);
  }
}

TEST(TelnetComPort, TakesInTheServersAnswersAndNotifications) {
  Fed f;
  f.session.Greeting();
  const Bytes stream =
      Of({kIac, kSb, kComPort, 101, 0, 0, 0x96, 0x00, kIac, kSe}) +  // baud 38400
      Of({kIac, kSb, kComPort, 101, 0, 1, 0xC2, 0x00, kIac, kSe}) +  // baud 115200
      Of({kIac, kSb, kComPort, 107, 0x30, kIac, kSe}) +              // CTS and DSR on
      Of({kIac, kSb, kComPort, 106, 0x02, kIac, kSe}) +              // overrun
      Of({kIac, kSb, kComPort, 106, 0x08, kIac, kSe}) +              // framing error
      Of({kIac, kSb, kComPort, 105, kDtrOn, kIac, kSe}) +            // DTR state
      Of({kIac, kSb, kComPort, 112, kPurgeBoth, kIac, kSe}) +        // purged
      Of({kIac, kSb, kComPort, 1, 0, 0, 0x25, 0x80, kIac, kSe}) +    // a client command: not ours
      Of({kIac, kSb, kComPort, 199, 1, kIac, kSe}) +                 // no such answer
      Of({kIac, kSb, kComPort, 108, kIac, kSe});                     // suspend
  FeedInPieces(f, stream, 3);
  EXPECT_EQ(f.session.answers(kSetBaudRate), 2u);
  EXPECT_EQ(f.session.lastAnswer(kSetBaudRate), Of({0, 1, 0xC2, 0}));
  ASSERT_TRUE(f.session.modemState().has_value());
  EXPECT_EQ(*f.session.modemState(), kModemCts | kModemDsr);
  EXPECT_EQ(f.session.TakeLineState(), kLineOverrun | kLineFraming);
  EXPECT_EQ(f.session.TakeLineState(), 0);
  EXPECT_EQ(f.session.answers(kSetControl), 1u);
  EXPECT_EQ(f.session.lastAnswer(kSetControl), Of({kDtrOn}));
  EXPECT_EQ(f.session.answers(kPurgeData), 1u);
  EXPECT_TRUE(f.session.suspended());
  EXPECT_TRUE(f.data.empty());
  EXPECT_TRUE(f.replies.empty());
}

TEST(TelnetComPort, AnOverlongOrBrokenSubnegotiationIsDroppedAndTheStreamGoesOn) {
  Fed f;
  f.session.Greeting();
  Bytes overlong = Of({kIac, kSb, kComPort, 101});
  overlong.resize(overlong.size() + 500, 7);
  // A command inside a subnegotiation ends it; the command still counts.
  const Bytes stream = overlong + Of({kIac, kSe, 'a'}) +
                       Of({kIac, kSb, kComPort, 107, 0x10, kIac, kWill, 24, 'b'}) +
                       Of({kIac, kSb, kComPort, 107, 0x20, kIac, kSe, 'c'});
  FeedInPieces(f, stream, 7);
  EXPECT_EQ(f.data, Of({'a', 'b', 'c'}));
  EXPECT_EQ(f.session.answers(kSetBaudRate), 0u);
  EXPECT_EQ(f.session.answers(kNotifyModemState), 1u);
  EXPECT_EQ(*f.session.modemState(), 0x20);
  EXPECT_EQ(f.replies, Of({kIac, kDont, 24}));
}

TEST(TelnetComPort, CommandsAndDataForTheServerDoubleEveryFFh) {
  EXPECT_EQ(SetBaudRate(38400), Of({kIac, kSb, kComPort, 1, 0, 0, 0x96, 0, kIac, kSe}));
  EXPECT_EQ(SetBaudRate(0xFF00FF),
            Of({kIac, kSb, kComPort, 1, 0, kIac, kIac, 0, kIac, kIac, kIac, kSe}));
  EXPECT_EQ(Command(kSetControl, kRtsOn), Of({kIac, kSb, kComPort, 5, 11, kIac, kSe}));
  Bytes out;
  AppendData(Of({'a', 0xFF, 0x0D, 0x00, 0xFF, 0xFF}), out);
  EXPECT_EQ(out, Of({'a', 0xFF, 0xFF, 0x0D, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}));
}

}  // namespace
}  // namespace cabrix::telnet
