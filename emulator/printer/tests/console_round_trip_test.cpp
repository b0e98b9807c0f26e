// The console's own composers and decoders against the printer: every page,
// sent with its defaults, is understood; the readings decode.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "commands/registry.h"
#include "decoding/reduction_decoder.h"
#include "decoding/totals_decoder.h"
#include "decoding/transaction_status_decoder.h"
#include "page/page_controls.h"
#include "page/page_model.h"
#include "printer_fixture.h"
#include "velto/cp1252.h"

namespace velto::emu::test {
namespace {

// For both printer lines, with qx off and on, each command page from 1 to 64 is composed from its
// window defaults and sent to a fresh printer. An error reply fails the test when its code is one
// of 0001 to 0004, unless the page is in blankDefaults or is ESC.51 answering 0004 on the Kova
// line.
TEST(ConsoleRoundTrip, EveryPageSentWithItsDefaultsIsUnderstood) {
  // Pages whose defaults are blank, which the printer cannot take as they
  // stand: the empty indicator list (09), logo (40), cheque layout (45),
  // bank to read (46 "S"), legend list (47) and dates (56). ESC.51 is a
  // Pirel-line command.
  const std::set<int> blankDefaults = {9, 40, 45, 46, 47, 56};
  // Counts the compositions actually sent, so the test skips instead of passing with nothing
  // checked.
  int sent = 0;
  for (auto line : {talpex::PrinterLine::Kova, talpex::PrinterLine::Pirel}) {
    for (bool qx : {false, true}) {
      for (int number = 1; number <= 64; ++number) {
        const talpex::CommandPage* page = talpex::FindCommand(number);
        // Numbers without a page, and pages without a composer, have nothing to send.
        if (!page || !page->compose) continue;
        // The page as the window starts and shows it on 5 March 2024 at 10:00.
        const talpex::ClockReading clock{.day = 5, .month = 3, .year = 2024, .hour = 10};
        talpex::PageControls fields(*page);
        // Line and qx are assigned after activate and select, so they override whatever the page
        // chose for them.
        fields.activate(clock);
        fields.select(number, clock);
        fields.state.line = line;
        fields.state.qx = qx;
        talpex::Composition c = fields.compose();
        // Compositions the window would not send, or with a captureMode other than 0, never reach
        // the printer.
        if (!c.send || c.captureMode != 0) continue;
        // A new printer per composition keeps one command's effects out of the next command's
        // reply.
        TestPrinter p(line == talpex::PrinterLine::Kova ? ModelLine::Kova : ModelLine::Pirel, qx);
        std::string reply = p.printer->Execute(c.text + c.tail);
        ++sent;
        SCOPED_TRACE("ESC." + std::to_string(number) + (qx ? " QX" : "") +
                     (line == talpex::PrinterLine::Kova ? " Kova" : " Pirel") + ": " + reply);
        ASSERT_FALSE(reply.empty());
        // Replies without '-' as their second character pass unchecked. For an error, characters 2
        // to 5 hold the code, so ".-0026" yields "0026".
        if (reply[1] != '-') continue;
        std::string code = reply.substr(2, 4);
        bool expected = blankDefaults.count(number) ||
                        (number == 51 && line == talpex::PrinterLine::Kova && code == "0004");
        if (!expected) {
          EXPECT_TRUE(code != "0001" && code != "0002" && code != "0003" && code != "0004");
        }
      }
    }
  }
  if (sent == 0) GTEST_SKIP() << "no console page composes yet";
}

// rfind at position 0 is a prefix test, and the first matching line wins. A missing label returns
// a marker that no expected value equals, so the failure message names the label.
std::string LineStartingWith(const std::vector<std::string>& lines, const std::string& label) {
  for (const auto& line : lines) {
    if (line.rfind(label, 0) == 0) return line.substr(label.size());
  }
  return "<missing " + label + ">";
}

TEST(ConsoleRoundTrip, ReadingsDecode) {
  TestPrinter p;
  p.Open();
  // Quantity 2,000 at 4,50 makes 900 and the default sale adds 100, so the gross is 1000.
  // Cancelling the last item with 04 leaves a net of 900.
  p.Sell("0002000", "000000450", "000000000900", "A", "T01");
  p.Sell();
  p.Send("04");
  p.Pay("01", 1000);
  p.Close();

  auto totals = talpex::DecodeTotals(p.Send("271"));
  ASSERT_TRUE(totals);
  EXPECT_EQ(LineStartingWith(*totals, "COO:"), "0001");
  EXPECT_EQ(LineStartingWith(*totals, "Venda Bruta do dia:"), "000000001000");
  EXPECT_EQ(LineStartingWith(*totals, "Contador de itens cancelados do dia:"), "0001");
  EXPECT_EQ(LineStartingWith(*totals, "Venda Líquida:"), "000000000900");
  EXPECT_EQ(LineStartingWith(*totals, "CCF:"), "0001");
  auto g = talpex::DecodeTotals(p.Send("27G"));
  ASSERT_TRUE(g);
  EXPECT_EQ(g->size(), 17u);
  EXPECT_EQ(LineStartingWith(*g, "COO Inicial:"), "0001");

  p.Open();
  p.Sell();
  auto status = talpex::DecodeTransactionStatus(p.Send("28"), {'.', ','});
  ASSERT_TRUE(status);
  EXPECT_EQ(LineStartingWith(*status, "Registro de itens:"), "001");
  EXPECT_EQ(LineStartingWith(*status, "Total Líquido:"), "0,000,000,001.00");
  EXPECT_EQ(LineStartingWith(*status, "Data:"), "050324");
  p.Send("05");

  // The 14N command must be accepted before the retrieval below reads record 0001 through the
  // printer.
  ASSERT_EQ(p.Send("14N050324")[1], '+');
  // The retrieval issues its own commands, and may issue several, through this adapter around
  // Execute.
  talpex::SendFn send = [&](std::string_view command) { return p.printer->Execute(command); };
  talpex::ReductionRetrieval data =
      talpex::RetrieveReductionData("\x1b.590001      0001      }", send);
  ASSERT_TRUE(data.complete());
  std::string info = talpex::DecodeReductionRecord(data.record);
  // GT 1100 is the first coupon's 1000 plus the second coupon's 100 sale. The 900 on the rate line
  // is the first sale's.
  EXPECT_NE(info.find("CRZ:              0001"), std::string::npos) << info;
  EXPECT_NE(info.find("GT:               000000000000001100"), std::string::npos) << info;
  EXPECT_NE(info.find("T1800 000000000000000900"), std::string::npos) << info;
  EXPECT_EQ(info.find("Redução final"), std::string::npos);
}

}  // namespace
}  // namespace velto::emu::test
