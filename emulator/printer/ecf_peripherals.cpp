// The printer's other devices: authentication and cheques on the loose-sheet
// station, the cash drawer, the CMC7 reader, bar codes and the cutter.
#include <algorithm>
#include <array>

#include "printer/ecf.h"
#include "printer/errors.h"
#include "printer/text_format.h"

namespace velto::emu {
namespace {

// Both authentication commands check this limit before counting, so s_.authentications stops at 5.
constexpr std::int64_t kAuthenticationLimit = 5;
// OpenDrawer uses this value; DrawerOpen reports the drawer open for this many seconds after the
// call.
constexpr std::int64_t kDrawerSeconds = 10;

// Numbers in words, as the cheque writes them (UTF-8, upper case).
std::string Hundreds(int n) {
  // Spells 1 to 999, joining the parts with " E ". For example, 121 gives "CENTO E VINTE E UM",
  // and 0 gives an empty string.
  static const char* const kUnits[] = {"",       "UM",        "DOIS",      "TRÊS",    "QUATRO",
                                       "CINCO",  "SEIS",      "SETE",      "OITO",    "NOVE",
                                       "DEZ",    "ONZE",      "DOZE",      "TREZE",   "QUATORZE",
                                       "QUINZE", "DEZESSEIS", "DEZESSETE", "DEZOITO", "DEZENOVE"};
  static const char* const kTens[] = {"",          "",         "VINTE",   "TRINTA",  "QUARENTA",
                                      "CINQUENTA", "SESSENTA", "SETENTA", "OITENTA", "NOVENTA"};
  static const char* const kHundreds[] = {
      "",           "CENTO",      "DUZENTOS",   "TREZENTOS",  "QUATROCENTOS",
      "QUINHENTOS", "SEISCENTOS", "SETECENTOS", "OITOCENTOS", "NOVECENTOS"};
  // CENTO is only correct when more follows, so exactly 100 needs its own word.
  if (n == 100) return "CEM";
  std::string out;
  auto join = [&](const std::string& word) {
    if (word.empty()) return;
    out += out.empty() ? word : " E " + word;
  };
  join(kHundreds[n / 100]);
  int rest = n % 100;
  // Below 20, the units table already holds each word, e.g. ONZE, so no tens part is added.
  if (rest < 20) {
    join(kUnits[rest]);
  } else {
    join(kTens[rest / 10]);
    join(kUnits[rest % 10]);
  }
  return out;
}

// The amount in words (Windows-1252), with the currency's names.
std::string AmountInWords(std::int64_t hundredths, const std::string& singular,
                          const std::string& plural) {
  // The input is in hundredths: 150 splits into 1 whole and 50 cents.
  std::int64_t whole = hundredths / 100;
  int cents = static_cast<int>(hundredths % 100);
  struct Scale {
    std::int64_t size;
    const char* one;
    const char* many;
  };
  static const Scale kScales[] = {{1000000000, "BILHÃO", "BILHÕES"},
                                  {1000000, "MILHÃO", "MILHÕES"},
                                  {1000, "MIL", "MIL"},
                                  {1, "", ""}};
  std::vector<std::pair<int, std::string>> groups;
  std::int64_t rest = whole;
  // Groups are taken from the largest scale down. For example, 1234567 gives 1 MILHÃO, 234 MIL and
  // 567, and zero groups are skipped.
  for (const auto& scale : kScales) {
    int n = static_cast<int>(rest / scale.size);
    rest %= scale.size;
    if (n == 0) continue;
    // One thousand is said "MIL", not "UM MIL".
    std::string words = (scale.size == 1000 && n == 1) ? "" : Hundreds(n);
    std::string name = n == 1 ? scale.one : scale.many;
    if (!name.empty()) words += words.empty() ? name : " " + name;
    // Cp is applied to each group's words, because Hundreds returns UTF-8.
    groups.push_back({n, Cp(words)});
  }
  std::string out;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    if (i > 0) {
      int n = groups[i].first;
      // " E " goes only before a last group under 100 or of whole hundreds. For example, 1100
      // gives "MIL E CEM", but 1250 gives "MIL DUZENTOS E CINQUENTA".
      out += (i + 1 == groups.size() && (n < 100 || n % 100 == 0)) ? " E " : " ";
    }
    out += groups[i].second;
  }
  if (whole > 0) {
    // Whole millions or billions take " DE" before the currency, as in "DOIS MILHÕES DE" followed
    // by the plural name.
    if (whole % 1000000 == 0) out += " DE";
    out += " " + (whole == 1 ? singular : plural);
  }
  // For example, 150 with a whole part gives "UM", the singular name, then " E CINQUENTA
  // CENTAVOS". A zero amount gives an empty string.
  if (cents > 0) {
    if (!out.empty()) out += " E ";
    out += Cp(Hundreds(cents)) + (cents == 1 ? " CENTAVO" : " CENTAVOS");
  }
  return out;
}

const char* const kMonths[] = {"JANEIRO",  "FEVEREIRO", "MARÇO",    "ABRIL",
                               "MAIO",     "JUNHO",     "JULHO",    "AGOSTO",
                               "SETEMBRO", "OUTUBRO",   "NOVEMBRO", "DEZEMBRO"};

// Indexed by symbology minus 'A', the same letters ValidBarCode accepts.
const char* const kSymbologies[] = {"UPC-A",   "UPC-E", "EAN-13",   "EAN-8",
                                    "CODE 39", "ITF",   "CODE 128", "PDF417"};

// Checks the data's length and characters against each symbology's range; an unknown letter fails.
bool ValidBarCode(char symbology, const std::string& data) {
  auto digits = [&](std::size_t low, std::size_t high) {
    return data.size() >= low && data.size() <= high && AllDigits(data);
  };
  switch (symbology) {
    case 'A':
      return digits(11, 12);
    case 'B':
      return digits(6, 8) || digits(11, 12);
    case 'C':
      return digits(12, 13);
    case 'D':
      return digits(7, 8);
    case 'E':
      return !data.empty() && data.size() <= 255 &&
             std::all_of(data.begin(), data.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                      std::string_view(" -.$/+%").find(c) != std::string_view::npos;
             });
    case 'F':
      // ITF also needs an even number of digits.
      return digits(2, 254) && data.size() % 2 == 0;
    case 'G':
      return !data.empty() && data.size() <= 255;
    case 'H':
      return !data.empty() && data.size() <= 1000;
    default:
      return false;
  }
}

}  // namespace

void Ecf::Authenticate(char attribute, bool logo, const std::string& code,
                       const std::string& header, bool netValue) {
  if (s_.authentications >= kAuthenticationLimit) Refuse(ErrorCode::kAuthLimit);
  // Uses the open document's COO, or otherwise the last document's.
  std::int64_t coo = s_.docCoo != 0 ? s_.docCoo : s_.lastDocCoo;
  std::string text = Cp("AUTENTICAÇÃO ") + Trim(header) + " COO:" + Digits(coo, 6) + " " +
                     DateText(Now()) + " " + TimeText(Now()).substr(0, 5) +
                     " ECF:" + Digits(s_.ecfNumber, 3);
  if (!Trim(code).empty()) text += " " + Trim(code);
  if (netValue) text += " R$" + Money(s_.lastCouponNet);
  s_.authentications += 1;
  s_.looseSheet = true;
  // Stored as the attribute, 'S' or 'N' for the logo, then the text; RepeatAuthentication reads
  // index 1 and the rest from index 2.
  s_.lastAuthentication = std::string(1, attribute) + (logo ? "S" : "N") + text;
  PrintPaperOnly(Banner("FOLHA SOLTA"));
  if (logo && !s_.logo.empty()) PrintPaperOnly(Center("[LOGOTIPO]"));
  PrintPaperOnly(text);
}

void Ecf::RepeatAuthentication() {
  // Fewer than two characters means no authentication has been stored yet.
  if (s_.lastAuthentication.size() < 2) Refuse(ErrorCode::kNothingToCancel);
  if (s_.authentications >= kAuthenticationLimit) Refuse(ErrorCode::kAuthLimit);
  s_.authentications += 1;
  s_.looseSheet = true;
  PrintPaperOnly(Banner("FOLHA SOLTA"));
  if (s_.lastAuthentication[1] == 'S' && !s_.logo.empty()) PrintPaperOnly(Center("[LOGOTIPO]"));
  PrintPaperOnly(s_.lastAuthentication.substr(2));
}

void Ecf::OpenDrawer() {
  // The drawer is modelled as a deadline, so nothing closes it: DrawerOpen just compares the time.
  s_.drawerOpenUntil = Now() + kDrawerSeconds;
}

bool Ecf::DrawerOpen() const {
  return Now() < s_.drawerOpenUntil;
}

// Prints a cheque with the layout programmed for the bank, and marks the loose sheet as in use.
void Ecf::PrintCheque(const ChequeRequest& r) {
  auto layout = std::find_if(s_.chequeLayouts.begin(), s_.chequeLayouts.end(),
                             [&](const ChequeLayout& l) { return l.bank == r.bank; });
  if (layout == s_.chequeLayouts.end()) Refuse(ErrorCode::kNoChequeLayout);
  if (r.value <= 0) Refuse(ErrorCode::kBadValue);
  if (r.yearDigits < 1 || r.yearDigits > 4) Refuse(ErrorCode::kBadParameter);
  CivilTime date = ToCivil(r.date);
  std::string year = std::to_string(date.year);
  // Keeps the last yearDigits digits of the year; 2 keeps the final two.
  year = year.substr(year.size() - r.yearDigits);
  std::string words = AmountInWords(r.value, s_.currencySingular, s_.currencyPlural);
  s_.looseSheet = true;
  s_.cheques += 1;
  // The bank and the cheque count feed Cmc7.
  s_.lastChequeBank = r.bank;
  auto extra = [&] {
    if (!Trim(r.text1).empty()) PrintPaperOnly(Trim(r.text1));
    if (!Trim(r.text2).empty()) PrintPaperOnly(Trim(r.text2));
  };
  PrintPaperOnly(Banner("CHEQUE BANCO " + r.bank));
  // place 'S' prints the back marker and extra texts before the face, ' ' prints them after the
  // date, and 'N' prints them after a back marker at the end. Any other value omits them.
  if (r.place == 'S') {
    PrintPaperOnly("[VERSO]");
    extra();
  }
  PrintPaperOnly(RightAlign(CurrencySymbol() + " " + Money(r.value), kTapeWidth));
  for (const auto& line : WrapWords(words, kTapeWidth)) PrintPaperOnly(line);
  PrintPaperOnly(Trim(s_.payee));
  PrintPaperOnly(RightAlign(Trim(s_.city) + ", " + Digits(date.day, 2) + " DE " +
                                Cp(kMonths[date.month - 1]) + " DE " + year,
                            kTapeWidth));
  if (r.place == ' ') extra();
  if (r.place == 'N') {
    PrintPaperOnly("[VERSO]");
    extra();
  }
  PrintPaperOnly(Rule());
}

void Ecf::CloseLooseSheet() {
  // Only Authenticate, RepeatAuthentication and PrintCheque set looseSheet.
  if (!s_.looseSheet) Refuse(ErrorCode::kNoLooseSheet);
  s_.looseSheet = false;
  PrintPaperOnly(Banner("FIM DA FOLHA SOLTA"));
}

std::string Ecf::Cmc7() const {
  // The result changes only with the last cheque's bank, fitted to three characters, and with the
  // cheque count.
  return "<" + Fit(s_.lastChequeBank, 3) + "00015<018" + Digits(s_.cheques, 6) + "5>87" +
         Digits(s_.cheques, 9) + "2:";
}

void Ecf::PrintBarCode(const BarCodeRequest& r) {
  // Needs an open document other than a reading.
  if (s_.docKind == DocKind::kNone || s_.docKind == DocKind::kReading) {
    Refuse(ErrorCode::kNoTextDocument);
  }
  if (r.symbology < 'A' || r.symbology > 'H' || r.alignment < 0 || r.alignment > 2 ||
      r.height < 3 || r.height > 32 || r.magnitude < 1 || r.magnitude > 5 || r.hri < 0 ||
      r.hri > 3 || (r.font != 'A' && r.font != 'B') || r.margin > 92) {
    Refuse(ErrorCode::kBadParameter);
  }
  if (!ValidBarCode(r.symbology, r.data)) Refuse(ErrorCode::kBadBarCode);
  std::string bars;
  // The picture uses at most the first 14 characters; the low bit of each picks a double or single
  // bar.
  for (char c : r.data.substr(0, 14)) bars += (c & 1) ? "|| " : "| ";
  auto place = [&](const std::string& text) {
    // Alignment 0 indents by half the margin, so a margin of 10 gives 5 spaces. 2 aligns right,
    // and 1 centres.
    if (r.alignment == 0) return std::string(r.margin / 2, ' ') + text;
    if (r.alignment == 2) return RightAlign(text, kTapeWidth);
    return Center(text);
  };
  Print(place(Cp("[CÓDIGO DE BARRAS ") + kSymbologies[r.symbology - 'A'] + "]"));
  std::string hri = r.data.size() > kTapeWidth ? r.data.substr(0, kTapeWidth) : r.data;
  // hri bit 1 prints the text above the bars and bit 2 below, so 3 prints both.
  if (r.hri & 1) Print(place(hri));
  Print(place(bars));
  if (r.hri & 2) Print(place(hri));
}

void Ecf::Cut(int mode) {
  static const char* const kCuts[] = {"- - - - posicionado para corte manual - - - -",
                                      "- - - - - - - - corte parcial - - - - - - - -",
                                      "- - - - - - - - - corte total - - - - - - - -",
                                      "- - - - - - - - - corte manual - - - - - - - -"};
  // Modes outside 0 to 3 take the nearest end.
  PrintPaperOnly(kCuts[std::clamp(mode, 0, 3)]);
}

}  // namespace velto::emu
