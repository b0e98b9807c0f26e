/*
 * Checks the report pages' composers against a map of control states. Each test sets texts and
 * checks in a MapFields, runs a composer, and compares the command it builds without the leading
 * ESC. With an online check set, a fiscal-memory reading gives no command; it gives a capture mode
 * instead, and the range is copied into EdSnIni and EdSnFim. The last test runs the padding and
 * date-exit handlers, then looks at what they wrote back, the message shown and the focus.
 */
#include <gtest/gtest.h>

#include "commands/report_commands.h"
#include "page/tests/map_fields.h"
#include "text/entry_rules.h"

namespace talpex {
namespace {

using testing::MapFields;

// Runs the composer on a fresh ConsoleState and requires a plain send with no capture and an ESC
// first, then returns the rest so each expectation reads without the ESC.
std::string Sent(ComposeFn compose, MapFields& f) {
  ConsoleState s;
  const Composition c = compose(f, s);
  EXPECT_TRUE(c.send);
  EXPECT_EQ(c.captureMode, 0);
  EXPECT_EQ(c.text.substr(0, 1), "\x1b");
  return c.text.substr(1);
}

TEST(ReportComposers, XReadingAndZReduction) {
  MapFields f;
  f.checks["Nao13"] = true;
  EXPECT_EQ(Sent(Compose13, f), ".13N}");
  f.checks["Sim13"] = true;
  f.texts["EdLegenda13"] = "FIM DO DIA";
  EXPECT_EQ(Sent(Compose13, f), ".13SFIM DO DIA}");

  f.texts["EdData"] = "05/03/2024";
  f.texts["EdHora"] = "14:07:09";
  f.checks["CBRelogio"] = true;
  // The date loses its slashes and keeps two digits of the year: 05/03/2024 gives 050324. The
  // clock check appends the time without colons, 140709.
  EXPECT_EQ(Sent(Compose14, f), ".14N050324140709}");
  f.checks["CBRelogio"] = false;
  EXPECT_EQ(Sent(Compose14, f), ".14N050324}");
  f.texts["EdData"] = "05/__/____";  // blanks go out as they stand
  f.checks["Sim14"] = true;
  EXPECT_EQ(Sent(Compose14, f), ".14S05____}");
  f.texts["EdData"] = "05/0";  // a short text gives what it has
  EXPECT_EQ(Sent(Compose14, f), ".14S050}");
}

TEST(ReportComposers, FiscalMemoryReadingsPrintedOrHandedToTheCapture) {
  MapFields f;
  f.texts["EdRedIni"] = "0000";
  f.texts["EdRedFim"] = "9999";
  // With no S box checked the range is followed by two blanks, and checking CB_Sim15 puts S in the
  // second of them.
  EXPECT_EQ(Sent(Compose15, f), ".1500009999  }");
  f.checks["CB_Sim15"] = true;
  EXPECT_EQ(Sent(Compose15, f), ".1500009999 S}");

  f.texts["EdDataIni"] = "01/02/24";
  f.texts["EdDataFim"] = "29/02/24";
  EXPECT_EQ(Sent(Compose16, f), ".16010224290224  }");
  f.checks["CB_SIm16"] = true;
  EXPECT_EQ(Sent(Compose16, f), ".16010224290224 S}");

  ConsoleState s;
  f.checks["CB_OnLine15"] = true;
  f.checks["CB_Sim15"] = false;
  // CB_OnLine15 turns the reading into a capture: nothing is sent, the mode is 2 with a blank flag
  // because CB_Sim15 was cleared, and the range fields are copied into EdSnIni and EdSnFim.
  Composition c = Compose15(f, s);
  EXPECT_FALSE(c.send);
  EXPECT_EQ(c.captureMode, 2);
  EXPECT_EQ(c.captureFlag, ' ');
  EXPECT_EQ(f.texts["EdSnIni"], "0000");
  EXPECT_EQ(f.texts["EdSnFim"], "9999");

  // CB_SIm16 is still set from above, so the date reading's capture in mode 3 carries S.
  f.checks["cb_Online16"] = true;
  c = Compose16(f, s);
  EXPECT_FALSE(c.send);
  EXPECT_EQ(c.captureMode, 3);
  EXPECT_EQ(c.captureFlag, 'S');
  EXPECT_EQ(f.texts["EdSnIni"], "01/02/24");
  EXPECT_EQ(f.texts["EdSnFim"], "29/02/24");
}

TEST(ReportComposers, TypeCharactersAreTheChosenRadiosCaption) {
  struct Case {
    ComposeFn compose;
    const char* radio;
    const char* text;
  } cases[] = {
      {Compose27, "Tipo27_G", ".27G}"}, {Compose27, "Tipo27_e", ".27E}"},
      {Compose27, "tipo27_M", ".27M}"}, {Compose28, "Def28", ".28}"},
      {Compose28, "X28", ".28X}"},      {Compose28, "B28", ".28B}"},
      {Compose29, "Tipo29_a", ".29A}"}, {Compose29, "tipo29_l", ".29L}"},
      {Compose29, "tipo29_R", ".29R}"}, {Compose18, "", ".18}"},
      {Compose23, "", ".23}"},
  };
  // Each case starts from empty fields with only its radio checked; the cases naming no radio
  // expect the bare command.
  for (const auto& c : cases) {
    MapFields f;
    f.checks[c.radio] = true;
    EXPECT_EQ(Sent(c.compose, f), c.text) << c.radio;
  }
}

TEST(ReportComposers, RangeAndDateRules) {
  MapFields f;
  ConsoleState s;
  f.texts["EdRedIni"] = "7";
  f.texts["EdRedFim"] = "12 ";
  // The pads write back four digits: 7 becomes 0007, and "12 " loses its trailing blank before it
  // is padded to 0012.
  Pads<WriteBackPadDigits, "EdRedIni", 4>(f, s);
  Pads<WriteBackPadDigits, "EdRedFim", 4>(f, s);
  EXPECT_EQ(f.texts["EdRedIni"], "0007");
  EXPECT_EQ(f.texts["EdRedFim"], "0012");
  // February 31 is refused when the time field is left: one message is shown and the focus goes
  // back to the date.
  f.texts["EdData"] = "31/02/2024";
  EdHoraExit(f, s);
  EXPECT_EQ(f.messages, std::vector<std::string>{"Data Inválida !"});
  EXPECT_EQ(f.focused, "EdData");
}

}  // namespace
}  // namespace talpex
