// The layouts of the query replies, read by position as the console's
// decoders read them, and the replies' size.
#include <gtest/gtest.h>

#include "printer_fixture.h"

namespace velto::emu::test {
namespace {

TEST(Readings, EveryQueryReplyFitsTheEnvelope) {
  for (auto line : {ModelLine::Kova, ModelLine::Pirel}) {
    for (bool qx : {false, true}) {
      TestPrinter p(line, qx);
      std::string types = "123456789ABCDEFGHIJKLM";
      for (char t : types) {
        std::string reply = p.Send(std::string("27") + t);
        if (!qx && t >= 'H') {
          EXPECT_EQ(reply.substr(0, 6), ".-0004");
          continue;
        }
        EXPECT_EQ(reply.substr(0, 2), ".+") << t;
        EXPECT_EQ(At(reply, 4, 3), "001");
        EXPECT_EQ(At(reply, 7, 1), std::string(1, t));
        EXPECT_LE(reply.size(), 255u);
      }
      for (char t : std::string("123456789ABCDEFGHIJKLMNOPQR")) {
        std::string reply = p.Send(std::string("29") + t);
        EXPECT_EQ(reply[1], (!qx && t >= 'M') ? '-' : '+') << t;
        EXPECT_LE(reply.size(), 255u);
      }
      for (char l : std::string("BCDEFWXYZ")) {
        bool available = (line == ModelLine::Kova) == (l >= 'W');
        std::string reply = p.Send(std::string("28") + l);
        EXPECT_EQ(reply[1], available ? '+' : '-') << l;
        if (available) {
          EXPECT_EQ(At(reply, 3, 1), std::string(1, l));
        }
      }
    }
  }
}

TEST(Readings, LayoutLengthsMatchTheDecoders) {
  TestPrinter p;
  EXPECT_EQ(p.Send("272").size(), 56u);   // last field at 44, length 12
  EXPECT_EQ(p.Send("273").size(), 109u);  // rate 1 total at 97
  EXPECT_EQ(p.Send("274").size(), 113u);  // pair 6 total at 101
  EXPECT_EQ(p.Send("276").size(), 120u);  // pair 6 totalizer at 108
  EXPECT_EQ(p.Send("27E").size(), 104u);  // legend 50 at 92-103
  EXPECT_EQ(p.Send("27F").size(), 56u);
  std::string g = p.Send("27G");
  EXPECT_EQ(g.size(), 108u);  // last field at 104, length 4
  EXPECT_EQ(At(g, 28, 3), "010");
  EXPECT_EQ(p.Send("28").size(), 126u);
  EXPECT_EQ(p.Send("28B").size(), 23u);
  EXPECT_EQ(p.Send("28C").size(), 109u);
  EXPECT_EQ(p.Send("28D").size(), 97u);
  TestPrinter kova(ModelLine::Kova, true);
  std::string w = kova.Send("28W");
  EXPECT_EQ(w.size(), 99u);
  EXPECT_EQ(At(w, 35, 1), " ");
  EXPECT_EQ(At(w, 36, 4), "0000");
}

TEST(Readings, ServiceTaxAndLegendTotals) {
  TestPrinter p;
  // Fifty legends, so that type "E" has the last one.
  std::string legends = "S";
  for (int i = 1; i <= 50; ++i) legends += PadText("+LEGENDA " + std::to_string(i), 15);
  ASSERT_EQ(p.Send("38" + legends + PadText("", 16))[1], '+');
  ASSERT_EQ(p.Send("0750000000001234" + PadText("", 40))[1], '+');
  p.Pay("01", 1234);
  p.Send("12");
  std::string e = p.Send("27E");
  EXPECT_EQ(At(e, 88, 4), "0001");
  EXPECT_EQ(At(e, 92, 12), "000000001234");

  // Services sold and their coupons cancelled while open: the layout's
  // cancelled-sales totalizer is four digits long.
  p.Open();
  p.Sell("0001000", "000000050", "000000000050", "SERVICO", "S01");
  p.Send("05");
  std::string iss = p.Send("272");
  EXPECT_EQ(At(iss, 24, 4), "0001");
  EXPECT_EQ(At(iss, 28, 4), "0050");
  p.Open();
  p.Sell("0001000", "000012345", "000000012345", "SERVICO", "S01");
  p.Send("05");
  iss = p.Send("272");
  EXPECT_EQ(At(iss, 24, 4), "0002");
  EXPECT_EQ(At(iss, 28, 4), "****");  // 123,95 does not fit: shown as overflow
  EXPECT_EQ(At(iss, 44, 12), "000000012395");
}

TEST(Readings, TransactionStatusDuringPayment) {
  TestPrinter p;
  p.Open();
  p.Sell("0001000", "000001000", "000000001000", "A", "T01");
  p.Pay("01", 400);
  std::string status = p.Send("28");
  EXPECT_EQ(At(status, 10, 1), "3");
  EXPECT_EQ(At(status, 11, 8), "PAGAMENT");
  EXPECT_EQ(At(status, 98, 12), "000000000600");
  EXPECT_EQ(At(status, 110, 12), "000000000400");
  EXPECT_EQ(At(status, 123, 1), "S");
  p.Pay("02", 600);
  EXPECT_EQ(At(p.Send("28"), 11, 8), "FECHAMEN");
}

}  // namespace
}  // namespace velto::emu::test
