// The authentication, drawer and cheque pages (ESC.20 to ESC.26) through
// the real window: what the operator leaves in the fields is what the link
// receives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scripted_link.h"
#include "text/text_rules.h"
#include "window_cases.h"
#include "window_driver.h"

namespace talpex::shell::testing {
namespace {

// The cheque's free text as the command carries it: two 60-character fields, the phrase split
// across them and each padded by PadText.
const std::string kChequeTexts =
    PadText("TEXTO LIVRE PARA INFORMACOES ADICIONAIS NO ", 60) + PadText("VERSO DO CHEQUE", 60);

using Step = WindowStep;
using Case = WindowCase;

// Each case gives a page, the fills and clicks done on it in order, and the exact bytes expected
// on the link. In the first cheque case the value 150 goes out as twelve digits, 000000015000,
// after the bank 001.
const Case kCases[] = {
    {"authentication: the code before the header, an empty header adds nothing",
     "ESC.20",
     {{Step::Fill, "EdCodigo20", "ABC"}},
     {},
     "\x1b.200N" + PadText("ABC", 15) + "N}"},
    {"authentication: attribute, logo, header and net value as chosen",
     "ESC.20",
     {{Step::Click, "Atr20_02"},
      {Step::Click, "Sim20"},
      {Step::Fill, "EdCabec", "X"},
      {Step::Fill, "EdCodigo20", "ABC"},
      {Step::Click, "Sim20_1"}},
     {},
     "\x1b.202S" + PadText("ABC", 15) + "XS}"},
    {"cheque: bank zero-filled, whole value formatted, text on the front, four year digits",
     "ESC.24",
     {{Step::Fill, "EdBanco", "1"},
      {Step::Fill, "EdValor24", "150"},
      {Step::Click, "EdVerso3"},
      {Step::Click, "Ano4"},
      {Step::Fill, "EdData24", "07032024"}},
     {},
     "\x1b.24001000000015000 " + kChequeTexts + "4" + "07032024}"},
    {"cheque: before the back, two year digits, the year still whole",
     "ESC.24",
     {{Step::Click, "EdVerso1"}, {Step::Fill, "EdData24", "29022024"}},
     {},
     "\x1b.24001000000015045S" + kChequeTexts + "2" + "29022024}"},
    {"open drawer", "ESC.21", {}, {}, "\x1b.21}"},
    {"drawer status", "ESC.22", {}, {}, "\x1b.22}"},
    {"close loose-sheet printing", "ESC.25", {}, {}, "\x1b.25}"},
    {"repeat authentication", "ESC.26", {}, {}, "\x1b.26}"},
};

TEST(AuthPages, FieldsLeftAndSentGiveTheExactCommand) {
  RunWindowCases(kCases);
}

// Walks one cheque through the page: the value is formatted on leaving, an impossible date is
// refused on leaving, and a date still being typed is sent unchecked.
TEST(AuthPages, AChequeDateIsCheckedWhenLeftAndSentAsItStands) {
  Console console;
  console.start();
  console.open();
  WindowDriver ui(*console.form);
  ui.select("ESC.24");
  EXPECT_TRUE(ui.focusIs("EdBanco"));
  ui.fill("EdValor24", "150");
  // Leaving the field formats the whole value with two decimals.
  EXPECT_EQ(ui.shown("EdValor24"), QStringLiteral("150,00"));

  // February has no 31st, so the date is refused while the text stays as typed.
  ui.fill("EdData24", "31022024");
  EXPECT_EQ(console.dialogs.messages, QStringList{QStringLiteral("Data Inválida !")});
  EXPECT_TRUE(ui.focusIs("EdData24"));
  EXPECT_EQ(ui.shown("EdData24"), QStringLiteral("31/02/2024"));

  // Nothing is checked at send time: the blanks of a half-typed date go out.
  console.dialogs.messages.clear();
  ui.type("EdData24", "0703");
  console.form->BtEnviaClick();  // the focus stays in the date
  // After the year-digit choice 2, the date goes out as typed: 0703 and four blanks where the year
  // was never entered.
  EXPECT_EQ(console.link.sent(),
            std::vector<std::string>{"\x1b.24001000000015000N" + kChequeTexts + "20703____}"});
  EXPECT_TRUE(console.dialogs.messages.isEmpty());
}

}  // namespace
}  // namespace talpex::shell::testing
