// The command texts of the authentication, drawer and cheque commands 20 to
// 26. None depends on the printer line, so each case runs in all four.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "composer_cases.h"
#include "coupon_page_fields.h"

namespace talpex {
namespace {

using testing::PageFields;

// Right-pads text with spaces to width, so Fill("ABC", 15) is "ABC" followed by twelve spaces. The
// text must be no longer than width, because the subtraction is unsigned.
std::string Fill(std::string text, std::size_t width) {
  return text + std::string(width - text.size(), ' ');
}

using Case = testing::ComposerCase<PageFields>;
using testing::kEveryLine;

TEST(AuthCommands, Authentication) {
  // Each expected text reads: command, attribute digit, Sim20 flag, code padded to 15, any header
  // text, then a last S or N flag. The defaults give "0", "N" and a final "N". A header "X" with
  // Sim20_1 chosen adds "X" and turns the last flag to "S".
  const Case cases[] = {
      {"defaults with code ABC", 20, kEveryLine,
       [](PageFields& f) { f.texts["EdCodigo20"] = "ABC"; }, ".200N" + Fill("ABC", 15) + "N}"},
      {"header between code and net value", 20, kEveryLine,
       [](PageFields& f) {
         f.texts["EdCodigo20"] = "ABC";
         f.texts["EdCabec"] = "X";
         f.choose("Sim20_1");
       },
       ".200N" + Fill("ABC", 15) + "XS}"},
      {"attribute 2 and logo", 20, kEveryLine,
       [](PageFields& f) {
         f.choose("Atr20_02");
         f.choose("Sim20");
         // A 15-character code fills its slot exactly, so no padding follows it.
         f.texts["EdCodigo20"] = "123456789012345";
       },
       ".202S123456789012345N}"},
  };
  testing::RunComposerCases<PageFields>(cases);
}

TEST(AuthCommands, FixedTexts) {
  const Case cases[] = {
      {"21", 21, kEveryLine, nullptr, ".21}"},
      {"22", 22, kEveryLine, nullptr, ".22}"},
      {"25", 25, kEveryLine, nullptr, ".25}"},
      {"26", 26, kEveryLine, nullptr, ".26}"},
  };
  testing::RunComposerCases<PageFields>(cases);
}

// The two default back-of-cheque lines, each padded to 60; every case but one expects them
// unchanged.
const std::string kTexts =
    Fill("TEXTO LIVRE PARA INFORMACOES ADICIONAIS NO ", 60) + Fill("VERSO DO CHEQUE", 60);

TEST(AuthCommands, Cheque) {
  // Each expected text reads: bank "001", a 12-digit value, the back flag (N, S or space), both
  // text lines, the year-digit choice (2, 4 or 1), then the date with its slashes dropped. The
  // default value gives "000000015045", and "150,00" gives "000000015000". The full date text goes
  // out whatever year-digit choice is made.
  const Case cases[] = {
      {"defaults on 7 March 2024", 24, kEveryLine,
       [](PageFields& f) { f.texts["EdData24"] = "07/03/2024"; },
       ".24001"
       "000000015045"
       "N" +
           kTexts +
           "2"
           "07"
           "03"
           "2024}"},
      {"front, four year digits, an integer value left", 24, kEveryLine,
       [](PageFields& f) {
         f.texts["EdData24"] = "31/12/1999";
         f.texts["EdValor24"] = "150,00";
         f.choose("EdVerso3");
         f.choose("Ano4");
       },
       ".24001"
       "000000015000"
       " " +
           kTexts +
           "4"
           "31"
           "12"
           "1999}"},
      {"back before, bank and texts as typed", 24, kEveryLine,
       [](PageFields& f) {
         f.texts["EdData24"] = "01/02/2030";
         f.texts["EdBanco"] = "237";
         // An emptied first text line still takes its 60 columns, all spaces.
         f.texts["EdTexto1"] = "";
         f.texts["Edtexto2"] = "B";
         f.choose("EdVerso1");
         f.choose("Ano1");
       },
       ".24237"
       "000000015045"
       "S" +
           std::string(60, ' ') + Fill("B", 60) +
           "1"
           "01"
           "02"
           "2030}"},
      {"a blank date goes out with its blanks", 24, kEveryLine,
       [](PageFields& f) { f.texts["EdData24"] = "__/__/____"; },
       ".24001"
       "000000015045"
       "N" +
           kTexts +
           "2"
           "________}"},
      {"a short date text gives what it holds", 24, kEveryLine,
       [](PageFields& f) { f.texts["EdData24"] = "07/03"; },
       ".24001"
       "000000015045"
       "N" +
           kTexts +
           "2"
           "0703}"},
  };
  testing::RunComposerCases<PageFields>(cases);
}

}  // namespace
}  // namespace talpex
