// Block-wise readings over the link: the X reading, the detail-tape memory,
// the end of data and the interruption.
#include <gtest/gtest.h>

#include "printer_fixture.h"

namespace velto::emu::test {
namespace {

// The line the console's capture writes for a block reply.
std::string CaptureLine(const std::string& reply) {
  if (reply[1] == ']') return reply;
  return "   " + reply.substr(6, reply.find('}', 6) - 6);
}

TEST(Capture, XReadingComesInBlocksUntilTheEnd) {
  TestPrinter p;
  p.Open();
  p.Sell();
  p.Pay("01", 100);
  p.Close();
  auto replies = p.Collect("13#");
  ASSERT_GT(replies.size(), 5u);
  EXPECT_EQ(replies.back(), ".]}");
  for (std::size_t i = 0; i + 1 < replies.size(); ++i) {
    const auto& r = replies[i];
    EXPECT_LE(r.size(), 128u);
    EXPECT_EQ(r.substr(0, 6), ".+" + PadDigits(std::to_string(i + 1), 4));
    EXPECT_EQ(r.find('}'), r.size() - 1);
  }
  EXPECT_NE(CaptureLine(replies[0]).find("LEITURA X"), std::string::npos);
  // Nothing printed and no document spent.
  EXPECT_EQ(At(p.Send("28"), 58, 6), "000001");
  // Asking again after the end still says there is no more.
  EXPECT_EQ(p.printer->Execute("\x1b.++}"), ".]}");
}

TEST(Capture, InterruptionEndsTheReading) {
  TestPrinter p;
  auto first = p.Send("13#");
  EXPECT_EQ(first.substr(0, 6), ".+0001");
  EXPECT_EQ(p.printer->Execute("\x1b.++}").substr(0, 6), ".+0002");
  EXPECT_EQ(p.Send("41N").substr(0, 2), ".+");
  EXPECT_EQ(p.printer->Execute("\x1b.++}"), ".]}");
  // A new reading starts from its first block.
  EXPECT_EQ(p.Send("13#").substr(0, 6), ".+0001");
}

TEST(Capture, DetailTapeByCooAndByDate) {
  TestPrinter p;
  p.Open("123.456.789-09");
  p.Sell();
  p.Pay("01", 100);
  p.Close();
  p.Send("13N");

  std::string text;
  for (const auto& r : p.Collect("55000001000001#")) text += CaptureLine(r) + "\n";
  EXPECT_NE(text.find("CUPOM FISCAL"), std::string::npos);
  EXPECT_NE(text.find("123.456.789-09"), std::string::npos);
  EXPECT_EQ(text.find("LEITURA X"), std::string::npos);

  text.clear();
  for (const auto& r : p.Collect("56050324050324#")) text += CaptureLine(r) + "\n";
  EXPECT_NE(text.find("CUPOM FISCAL"), std::string::npos);
  EXPECT_NE(text.find("LEITURA X"), std::string::npos);

  EXPECT_EQ(p.Send("55000500000600#").substr(0, 6), ".-0026");
  // Printed, the reproduction is a document of its own.
  EXPECT_EQ(p.Send("55000001000002"), ".+0008000003}");
}

TEST(Capture, TheDetailTapeComesDocumentAfterDocumentAsTheyAreAskedFor) {
  TestPrinter p;
  for (int coupon = 0; coupon < 4; ++coupon) {
    p.Open(coupon % 2 ? "123.456.789-09" : "");
    p.Sell();
    p.Pay("01", 100);
    p.Close();
  }
  // The data lines of a reading, without its three head lines.
  auto body = [&](const std::string& command) {
    std::vector<std::string> lines;
    for (const auto& r : p.Collect(command)) lines.push_back(CaptureLine(r));
    EXPECT_EQ(lines.back(), ".]}");
    lines.pop_back();
    return std::vector<std::string>(lines.begin() + 3, lines.end());
  };
  std::vector<std::string> each;
  for (int coo = 1; coo <= 4; ++coo) {
    const std::string number = PadDigits(std::to_string(coo), 6);
    auto lines = body("55" + number + number + "#");
    ASSERT_FALSE(lines.empty()) << coo;
    each.insert(each.end(), lines.begin(), lines.end());
  }
  // The whole range is the documents one after the other, numbered on.
  const auto replies = p.Collect("55000001999999#");
  EXPECT_EQ(body("55000001999999#"), each);
  ASSERT_EQ(replies.size(), each.size() + 4);
  EXPECT_EQ(replies[replies.size() - 2].substr(0, 6),
            ".+" + PadDigits(std::to_string(replies.size() - 1), 4));
  // A range with no document in it is refused at once.
  EXPECT_EQ(p.Send("55000900000999#").substr(0, 6), ".-0026");
  EXPECT_EQ(p.printer->Execute("\x1b.++}"), ".]}");
}

}  // namespace
}  // namespace velto::emu::test
