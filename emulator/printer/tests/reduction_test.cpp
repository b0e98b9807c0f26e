// The Z reduction, the day it closes, the fiscal memory it leaves and the
// reduction data of ESC.59 read block by block.
#include <gtest/gtest.h>

#include "printer_fixture.h"

namespace velto::emu::test {
namespace {

// The record as the console's collection builds it: the data of each ".+"
// reply (after its six-character head) in order, until exactly ".]}".
std::string Record(const std::vector<std::string>& replies) {
  std::string record;
  for (const auto& reply : replies) {
    EXPECT_LE(reply.size(), 128u);
    if (reply.rfind(".+", 0) != 0) break;
    record += reply.substr(6, reply.size() - 7);
  }
  EXPECT_EQ(replies.back(), ".]}");
  EXPECT_LE(record.size(), 2132u);
  return record;
}

std::string Field(const std::string& record, std::size_t offset, std::size_t length) {
  return offset < record.size() ? record.substr(offset, length) : std::string();
}

void SellAndClose(TestPrinter& p, const std::string& price, const std::string& tax) {
  ASSERT_EQ(p.Open()[1], '+');
  ASSERT_EQ(p.Sell("0001000", price, "000" + price, "A", tax)[1], '+');
  ASSERT_EQ(p.Send("10" + std::string("01") + "000" + price)[1], '+');
  ASSERT_EQ(p.Close()[1], '+');
}

TEST(Reduction, ClosesTheDayAndLeavesItsRecord) {
  TestPrinter p;
  SellAndClose(p, "000000500", "T01");
  SellAndClose(p, "000000250", "S01");

  // Z with the clock confirmed two minutes ahead: the clock follows.
  EXPECT_EQ(p.Send("14N050324100200"), ".+00090001}");
  EXPECT_EQ(At(p.Send("28"), 53, 4), "1002");
  EXPECT_EQ(At(p.Send("28"), 21, 1), "2");
  EXPECT_EQ(p.Open().substr(0, 6), ".-0007");
  EXPECT_EQ(p.Send("14N050324").substr(0, 6), ".-0007");
  // The day's totals start again from zero; GT goes on.
  std::string totals = p.Send("271");
  EXPECT_EQ(At(totals, 45, 12), "000000000000");
  EXPECT_EQ(At(totals, 20, 17), "00000000000000750");
  EXPECT_EQ(At(totals, 41, 4), "0001");

  std::string record = Record(p.Collect("590001      0001      "));
  EXPECT_EQ(Field(record, 21, 21), "VELTO PIREL QX       ");
  EXPECT_EQ(Field(record, 72, 3), "001");
  EXPECT_EQ(Field(record, 96, 2), "01");
  EXPECT_EQ(Field(record, 98, 21), "00.000.000/0001-91   ");
  EXPECT_EQ(Field(record, 140, 1), " ");  // no I.M.: the console shows no line
  EXPECT_EQ(Field(record, 167, 4), "0001");
  EXPECT_EQ(Field(record, 171, 11), "05/03/2024 ");
  EXPECT_EQ(Field(record, 182, 10), "10:02:00  ");
  EXPECT_EQ(Field(record, 192, 6), "000003");
  EXPECT_EQ(Field(record, 198, 11), "05/03/2024 ");
  EXPECT_EQ(Field(record, 209, 6), "000001");
  EXPECT_EQ(Field(record, 215, 4), "0001");
  EXPECT_EQ(Field(record, 244, 1), " ");  // one reduction: no final block
  EXPECT_EQ(Field(record, 271, 18), "000000000000000500");
  EXPECT_EQ(Field(record, 289, 18), "000000000000000250");
  EXPECT_EQ(Field(record, 361, 23), "GT   000000000000000750");
  EXPECT_EQ(Field(record, 384, 23), "VB   000000000000000750");
  EXPECT_EQ(Field(record, 407, 23), "T1800000000000000000500");
  EXPECT_EQ(Field(record, 430, 23), "S0500000000000000000250");
  EXPECT_EQ((record.size() - 361) % 23, 0u);  // whole entries only
}

TEST(Reduction, PendingDayAndARangeOfReductions) {
  TestPrinter p;
  SellAndClose(p, "000000100", "T01");
  ASSERT_EQ(p.Send("14N050324")[1], '+');

  p.now += kDay;  // 6 March
  SellAndClose(p, "000000200", "T02");
  p.now += kDay;  // 7 March: the 6th was not reduced
  EXPECT_EQ(p.Open().substr(0, 6), ".-0008");
  EXPECT_EQ(At(p.Send("28"), 21, 1), "1");
  ASSERT_EQ(p.Send("14N070324")[1], '+');
  // That Z closed the 6th; the 7th is open for sales.
  SellAndClose(p, "000000300", "T01");

  std::string record = Record(p.Collect("59050324    070324    "));
  EXPECT_EQ(Field(record, 167, 4), "0001");
  EXPECT_EQ(Field(record, 198, 11), "05/03/2024 ");
  EXPECT_EQ(Field(record, 219, 4), "0002");
  EXPECT_EQ(Field(record, 250, 11), "06/03/2024 ");
  EXPECT_EQ(Field(record, 223, 11), "07/03/2024 ");
  EXPECT_EQ(Field(record, 271, 18), "000000000000000300");  // both days
  EXPECT_EQ(Field(record, 307, 18), "000000000000000200");  // the last one

  EXPECT_EQ(p.Send("5900009     00010     ").substr(0, 6), ".-0026");
  EXPECT_EQ(p.Send("59abc       0001      ").substr(0, 6), ".-0003");

  // The fiscal memory, printed and over the link.
  EXPECT_EQ(p.Send("1500010002  ")[1], '+');
  EXPECT_EQ(p.Send("1500050009  ").substr(0, 6), ".-0026");
  auto complete = p.Collect("1500010002#N");
  auto simplified = p.Collect("16050324070324#S");
  EXPECT_GT(complete.size(), simplified.size());
  std::string all;
  for (const auto& block : complete) all += block;
  EXPECT_NE(all.find("CRZ: 0002"), std::string::npos);
}

}  // namespace
}  // namespace velto::emu::test
