// The command texts of the authentication, drawer and cheque commands 20 to
// 26. None depends on the printer line, so each case runs in all four.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "coupon_page_fields.h"

namespace talpex {
namespace {

using testing::PageFields;

std::string Fill(std::string text, std::size_t width) {
  return text + std::string(width - text.size(), ' ');
}

struct Case {
  const char* what;
  int number;
  std::function<void(PageFields&)> setup;
  std::string text;  // after the ESC byte
};

void Check(const Case& c) {
  for (PrinterLine line : {PrinterLine::Kova, PrinterLine::Pirel}) {
    for (bool qx : {false, true}) {
      PageFields f;
      ConsoleState state;
      state.line = line;
      state.qx = qx;
      if (c.setup) c.setup(f);
      const Composition out = f.compose(c.number, state);
      EXPECT_TRUE(out.send) << c.what;
      EXPECT_EQ(out.text, "\x1b" + c.text) << c.what << (qx ? " QX" : "");
      EXPECT_EQ(out.tail, "") << c.what;
      EXPECT_TRUE(f.messages.empty()) << c.what;
    }
  }
}

TEST(AuthCommands, Authentication) {
  const Case cases[] = {
      {"defaults with code ABC", 20, [](PageFields& f) { f.texts["EdCodigo20"] = "ABC"; },
       ".200N" + Fill("ABC", 15) + "N}"},
      {"header between code and net value", 20,
       [](PageFields& f) {
         f.texts["EdCodigo20"] = "ABC";
         f.texts["EdCabec"] = "X";
         f.choose("Sim20_1");
       },
       ".200N" + Fill("ABC", 15) + "XS}"},
      {"attribute 2 and logo", 20,
       [](PageFields& f) {
         f.choose("Atr20_02");
         f.choose("Sim20");
         f.texts["EdCodigo20"] = "123456789012345";
       },
       ".202S123456789012345N}"},
  };
  for (const Case& c : cases) Check(c);
}

TEST(AuthCommands, FixedTexts) {
  const Case cases[] = {
      {"21", 21, nullptr, ".21}"},
      {"22", 22, nullptr, ".22}"},
      {"25", 25, nullptr, ".25}"},
      {"26", 26, nullptr, ".26}"},
  };
  for (const Case& c : cases) Check(c);
}

const std::string kTexts =
    Fill("TEXTO LIVRE PARA INFORMACOES ADICIONAIS NO ", 60) + Fill("VERSO DO CHEQUE", 60);

TEST(AuthCommands, Cheque) {
  const Case cases[] = {
      {"defaults on 7 March 2024", 24, [](PageFields& f) { f.texts["EdData24"] = "07/03/2024"; },
       ".24001"
       "000000015045"
       "N" +
           kTexts +
           "2"
           "07"
           "03"
           "2024}"},
      {"front, four year digits, an integer value left", 24,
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
      {"back before, bank and texts as typed", 24,
       [](PageFields& f) {
         f.texts["EdData24"] = "01/02/2030";
         f.texts["EdBanco"] = "237";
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
      {"a blank date goes out with its blanks", 24,
       [](PageFields& f) { f.texts["EdData24"] = "__/__/____"; },
       ".24001"
       "000000015045"
       "N" +
           kTexts +
           "2"
           "________}"},
      {"a short date text gives what it holds", 24,
       [](PageFields& f) { f.texts["EdData24"] = "07/03"; },
       ".24001"
       "000000015045"
       "N" +
           kTexts +
           "2"
           "0703}"},
  };
  for (const Case& c : cases) Check(c);
}

}  // namespace
}  // namespace talpex
