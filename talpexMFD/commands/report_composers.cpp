/*
 * Builds the command texts of the report and reading pages ESC.13 to ESC.29 from the page
 * controls, which it reads by name. Each ComposeNN joins ".NN", its parameters and "}", and
 * Command puts ESC in front and marks the result to be sent. When the on-line box of ESC.15 or
 * ESC.16 is checked, nothing is sent: HandToCapture copies the range into EdSnIni and EdSnFim and
 * returns a capture mode and flag instead. Apart from that copy, the composers only read the
 * fields.
 */
#include "commands/report_composers.h"

#include <string>
#include <string_view>
#include <utility>

#include "text/entry_rules.h"

namespace talpex {

namespace {

Composition Command(std::string body) {
  return {true, "\x1b" + std::move(body), {}};
}

// Characters first..last (counted from 1) of a text; what there is of them
// when the text is shorter.
std::string Cut(const std::string& text, std::size_t first, std::size_t last) {
  // Returns empty when first lies past the end; substr trims the count, so cutting 9-10 from a
  // nine-character date gives one character.
  if (first > text.size()) return {};
  return text.substr(first - 1, last - first + 1);
}

const char* YesNo(const Fields& f, std::string_view yes) {
  return f.checked(yes) ? "S" : "N";
}

// The type character of a "Tipo" panel: the caption of its chosen radio.
struct TypeButton {
  const char* name;
  char character;
};

constexpr TypeButton kTotalsTypes[] = {
    {"Tipo27_1", '1'}, {"Tipo27_2", '2'}, {"Tipo27_3", '3'}, {"Tipo27_4", '4'}, {"Tipo27_5", '5'},
    {"Tipo27_6", '6'}, {"Tipo27_7", '7'}, {"Tipo27_8", '8'}, {"Tipo27_9", '9'}, {"Tipo27_A", 'A'},
    {"Tipo27_B", 'B'}, {"Tipo27_C", 'C'}, {"Tipo27_D", 'D'}, {"Tipo27_e", 'E'}, {"Tipo27_F", 'F'},
    {"Tipo27_G", 'G'}, {"Tipo27_H", 'H'}, {"Tipo27_I", 'I'}, {"Tipo27_J", 'J'}, {"Tipo27_K", 'K'},
    {"Tipo27_L", 'L'}, {"tipo27_M", 'M'},
};

constexpr TypeButton kStatusTypes[] = {
    {"B28", 'B'}, {"C28", 'C'}, {"D28", 'D'}, {"E28", 'E'}, {"F28", 'F'},
    {"W28", 'W'}, {"X28", 'X'}, {"Y28", 'Y'}, {"Z28", 'Z'},
};

constexpr TypeButton kTableTypes[] = {
    {"Tipo29_1", '1'}, {"Tipo29_2", '2'}, {"Tipo29_3", '3'}, {"Tipo29_4", '4'}, {"Tipo29_5", '5'},
    {"Tipo29_6", '6'}, {"Tipo29_7", '7'}, {"Tipo29_8", '8'}, {"Tipo29_9", '9'}, {"Tipo29_a", 'A'},
    {"Tipo29_b", 'B'}, {"Tipo29_c", 'C'}, {"tipo29_d", 'D'}, {"tipo29_e", 'E'}, {"tipo29_f", 'F'},
    {"tipo29_g", 'G'}, {"tipo29_h", 'H'}, {"tipo29_i", 'I'}, {"tipo29_j", 'J'}, {"tipo29_k", 'K'},
    {"tipo29_l", 'L'}, {"Tipo29_M", 'M'}, {"tipo29_N", 'N'}, {"tipo29_O", 'O'}, {"tipo29_P", 'P'},
    {"tipo29_Q", 'Q'}, {"tipo29_R", 'R'},
};

template <std::size_t N>
std::string ChosenType(const Fields& f, const TypeButton (&buttons)[N]) {
  for (const TypeButton& b : buttons) {
    // The first checked button in table order wins; with none checked, the command goes out with
    // no type character, as it does when ESC.28's Def28 is chosen.
    if (f.checked(b.name)) return std::string(1, b.character);
  }
  return {};
}

// "S" for a simplified reading, else a space.
char Simplified(const Fields& f, std::string_view box) {
  return f.checked(box) ? 'S' : ' ';
}

Composition HandToCapture(Fields& f, std::string_view from, std::string_view to, int mode,
                          char flag) {
  f.setText("EdSnIni", f.text(from));
  f.setText("EdSnFim", f.text(to));
  Composition c;
  c.send = false;
  c.captureMode = mode;
  // Mode 2 is used for the reduction range (ESC.15) and 3 for the date range (ESC.16); flag is 'S'
  // or a space, taken from Simplified.
  c.captureFlag = flag;
  return c;
}

}  // namespace

Composition Compose13(Fields& f, ConsoleState&) {
  return Command(".13" + std::string(YesNo(f, "Sim13")) + f.text("EdLegenda13") + "}");
}

Composition Compose14(Fields& f, ConsoleState&) {
  const std::string date = f.text("EdData");
  std::string body =
      ".14" + std::string(YesNo(f, "Sim14")) + Cut(date, 1, 2) + Cut(date, 4, 5) + Cut(date, 9, 10);
  if (f.checked("CBRelogio")) {
    const std::string time = f.text("EdHora");
    body += Cut(time, 1, 2) + Cut(time, 4, 5) + Cut(time, 7, 8);
  }
  return Command(body + "}");
}

Composition Compose15(Fields& f, ConsoleState&) {
  const char flag = Simplified(f, "CB_Sim15");
  if (f.checked("CB_OnLine15")) return HandToCapture(f, "EdRedIni", "EdRedFim", 2, flag);
  // For example, "0001" to "0010" without Simplificado gives ".1500010010  }"; the last two
  // characters before "}" are the separator space and the flag.
  return Command(".15" + f.text("EdRedIni") + f.text("EdRedFim") + " " + flag + "}");
}

Composition Compose16(Fields& f, ConsoleState&) {
  const char flag = Simplified(f, "CB_SIm16");
  if (f.checked("cb_Online16")) return HandToCapture(f, "EdDataIni", "EdDataFim", 3, flag);
  // Drops the slashes of a dd/mm/yy date, giving six digits per date and twelve for the pair.
  auto ddmmyy = [](const std::string& d) { return Cut(d, 1, 2) + Cut(d, 4, 5) + Cut(d, 7, 8); };
  return Command(".16" + ddmmyy(f.text("EdDataIni")) + ddmmyy(f.text("EdDataFim")) + " " + flag +
                 "}");
}

Composition Compose18(Fields&, ConsoleState&) {
  return Command(".18}");
}
Composition Compose23(Fields&, ConsoleState&) {
  return Command(".23}");
}

Composition Compose27(Fields& f, ConsoleState&) {
  return Command(".27" + ChosenType(f, kTotalsTypes) + "}");
}

Composition Compose28(Fields& f, ConsoleState&) {
  return Command(".28" + ChosenType(f, kStatusTypes) + "}");
}

Composition Compose29(Fields& f, ConsoleState&) {
  return Command(".29" + ChosenType(f, kTableTypes) + "}");
}

// Leaving the time field checks ESC.14's date, not the time.
void EdHoraExit(Fields& f, ConsoleState&) {
  CheckDate(f, "EdData");
}

}  // namespace talpex
