// Commands the printer refuses: the error reply, and nothing changed.
#include <gtest/gtest.h>

#include <filesystem>

#include "printer/errors.h"
#include "printer_fixture.h"

namespace velto::emu::test {
namespace {

// The name becomes the test's suffix, the command is sent byte for byte, and code is the four
// digits expected after ".-".
struct RefusalCase {
  const char* name;
  std::string command;  // the whole text, ESC included
  const char* code;
};

// The unit price is fixed at 1,00, so only the quantity, total and tax decide the case.
std::string Item(const std::string& quantity, const std::string& total, const std::string& tax) {
  return Esc("01" + PadText("7890000000001", 13) + quantity + "000000100" + total +
             PadText("PRODUTO", 24) + PadText(tax, 3));
}

// A printer with a coupon open and one item sold.
class Refusals : public ::testing::TestWithParam<RefusalCase> {};

// Each case runs against an open coupon with one item sold. The paper size, totals and status are
// recorded first, so that any change can be seen.
TEST_P(Refusals, AreReportedAndChangeNothing) {
  TempDir dir;
  TestPrinter p(ModelLine::Pirel, true, "", dir.File("paper.txt"));
  p.Open();
  p.Sell();
  auto paperSize = std::filesystem::file_size(dir.File("paper.txt"));
  std::string totalsBefore = p.Send("271");
  std::string statusBefore = p.Send("28");

  // Execute is called directly, without Esc, so that broken envelopes reach the printer as they
  // are.
  std::string reply = p.printer->Execute(GetParam().command);
  EXPECT_EQ(reply.substr(0, 6), std::string(".-") + GetParam().code) << reply;
  EXPECT_EQ(reply.back(), '}');
  EXPECT_LE(reply.size(), 255u);

  EXPECT_EQ(p.Send("271"), totalsBefore);
  std::string statusAfter = p.Send("28");
  // Only the command sequence (3-6) and the last command (19-20) move: two
  // readings were accepted in between.
  EXPECT_EQ(statusAfter.substr(6, 12), statusBefore.substr(6, 12));
  EXPECT_EQ(statusAfter.substr(20), statusBefore.substr(20));
  // A refused command prints nothing on the paper file.
  EXPECT_EQ(std::filesystem::file_size(dir.File("paper.txt")), paperSize);
}

// TotalDoesNotFit: 2 × 1,00 = 2,00 against a total of 1,00. DiscountBiggerThanItem: 5,00 against
// the 1,00 item. Names must be unique identifiers, since they become test names.
INSTANTIATE_TEST_SUITE_P(
    OpenCoupon, Refusals,
    ::testing::Values(
        RefusalCase{"Empty", "", "0001"}, RefusalCase{"NoEscape", ".28}", "0001"},
        RefusalCase{"NoTerminator", "\x1b.28", "0001"},
        RefusalCase{"UnknownNumber", Esc("37"), "0001"},
        RefusalCase{"ShortItem", Esc("01" + PadText("789", 13) + "0001000"), "0002"},
        RefusalCase{"LettersInQuantity", Item("0001A00", "000000000100", "F"), "0003"},
        RefusalCase{"TotalDoesNotFit", Item("0002000", "000000000100", "F"), "0012"},
        RefusalCase{"UnknownRate", Item("0001000", "000000000100", "T09"), "0013"},
        RefusalCase{"ExemptGroupDisabled", Item("0001000", "000000000100", "F2"), "0013"},
        RefusalCase{"CouponAlreadyOpen", Esc("17" + PadText("", 20)), "0005"},
        RefusalCase{"NoSuchItem", Esc("04009"), "0009"},
        RefusalCase{"UnprogrammedPayment", Esc("1009000000000100"), "0014"},
        RefusalCase{"CloseBeforePaying", Esc("12N"), "0016"},
        RefusalCase{"DiscountBiggerThanItem", Esc("020000000000000500001"), "0017"},
        RefusalCase{"KovaLetterOnPirel", Esc("28W"), "0004"},
        RefusalCase{"ReductionWithCouponOpen", Esc("14N050324"), "0005"},
        RefusalCase{"ClockWithCouponOpen", Esc("35120000050324"), "0005"},
        RefusalCase{"BadFlag", Esc("030000000000000100X"), "0003"},
        RefusalCase{"TrailingText", Esc("05X"), "0002"}),
    [](const ::testing::TestParamInfo<RefusalCase>& c) { return std::string(c.param.name); });

TEST(Refusal, StateRulesWithNoCouponOpen) {
  TestPrinter p;
  // With no coupon open, selling, paying and cancelling an item all get 0006, while cancelling the
  // coupon gets 0018.
  EXPECT_EQ(p.Sell().substr(0, 6), ".-0006");
  EXPECT_EQ(p.Pay("01", 100).substr(0, 6), ".-0006");
  EXPECT_EQ(p.Send("04").substr(0, 6), ".-0006");
  EXPECT_EQ(p.Send("05").substr(0, 6), ".-0018");
  // The test clock is 5 March, so a reduction dated the 6th is refused.
  EXPECT_EQ(p.Send("14N060324").substr(0, 6), ".-0021");  // not the printer's date
  EXPECT_EQ(p.Send("14N320324").substr(0, 6), ".-0020");
  EXPECT_EQ(p.Send("08").substr(0, 6), ".-0025");
  EXPECT_EQ(p.Send("630").substr(0, 6), ".-0006");
  // With no block reading in progress, continuing answers at once with the end marker ".]}".
  EXPECT_EQ(p.printer->Execute("\x1b.++}"), ".]}");
  EXPECT_EQ(p.printer->Execute("*34").substr(0, 3), "*34");
}

// Without QX, Pirel refuses the QX commands with 0004. Kova refuses Pirel's letter B and the "088"
// command, but accepts its own W.
TEST(Refusal, ModelLineVariants) {
  TestPrinter plain(ModelLine::Pirel, false);
  EXPECT_EQ(plain.Send("27H").substr(0, 6), ".-0004");
  EXPECT_EQ(plain.Send("29M").substr(0, 6), ".-0004");
  EXPECT_EQ(plain.Send("601000000000000100").substr(0, 6), ".-0004");
  EXPECT_EQ(plain.Send("087").substr(0, 6), ".-0004");
  TestPrinter kova(ModelLine::Kova, true);
  EXPECT_EQ(kova.Send("28B").substr(0, 6), ".-0004");
  EXPECT_EQ(kova.Send("088" + PadText("", 512)).substr(0, 6), ".-0004");
  EXPECT_EQ(kova.Send("28W").substr(0, 3), ".+W");
}

TEST(Refusal, MessagesAreWindows1252AndListed) {
  std::string reply = ErrorReply(ErrorCode::kUnknownTax);
  // The reply carries single Windows-1252 bytes for the accents, whereas ErrorMessage is compared
  // with a literal in the source's own encoding.
  EXPECT_EQ(reply, std::string(".-0013 Al\xEDquota n\xE3o programada}"));
  EXPECT_STREQ(ErrorMessage(ErrorCode::kZDoneToday), "Redução Z do dia já emitida");
}

}  // namespace
}  // namespace velto::emu::test
