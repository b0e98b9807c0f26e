/*
 * Turns a capture type and its limits into a CapturePlan: the ESC-prefixed commands to send, plus
 * the stem and extension for the default file name. Binary types come from kBinaryTypes, with one
 * to three fixed readings each. Text types come from kTextTypes, each building one command as
 * head, then the checked limits, then tail. NumberLimit or DateLimit checks and normalises the
 * limits according to the type's Range, and a failed check can fill in a why text for the caller.
 * DefaultFileName joins the stem, the date and the extension.
 */
#include "capture_types.h"

#include <array>
#include <cstdio>
#include <string>

namespace drenix {
namespace {

constexpr std::string_view kEsc = "\x1b";

// The readings the types are made of, after ESC.
constexpr std::string_view kXReading = ".13#}";
constexpr std::string_view kFiscalSimplified = ".1500019999#S}";
constexpr std::string_view kFiscalComplete = ".1500019999#N}";
constexpr std::string_view kWholeDetailTape = ".55000001999999#}";

struct BinaryType {
  // Entries left empty by shorter initializers are skipped when the plan is built.
  std::array<std::string_view, 3> readings;  // empty entries are unused
  std::string_view stem;
};

// The index is the binary type number. Type 4 runs the X reading, then the complete fiscal memory,
// then the whole detail tape.
constexpr std::array<BinaryType, 5> kBinaryTypes = {{
    {{kFiscalSimplified}, "MFS"},
    {{kFiscalComplete}, "MF"},
    {{kWholeDetailTape}, "MFD"},
    {{kXReading}, "LX"},
    {{kXReading, kFiscalComplete, kWholeDetailTape}, "ALL"},
}};

// How a text type reads its limits.
enum class Range {
  None,       // limits not used
  Reduction,  // 1 to 4 digits, to 4; defaults 0001 and 9999
  Coo,        // 1 to 6 digits, to 6; defaults 000001 and 999999
  Date,       // dd/mm/yyyy or dd/mm/yy, to ddmmyy; default today
};

struct TextType {
  std::string_view head;  // command after ESC, before the range
  Range range;
  std::string_view tail;  // after the range
  std::string_view stem;
};

// The index is the text type number. Type 7 puts its whole fixed command in head and uses no
// limits, so its tail is empty.
constexpr std::array<TextType, 8> kTextTypes = {{
    {".13", Range::None, "#}", "LX"},
    {".15", Range::Reduction, "#N}", "LMF-RED"},
    {".15", Range::Reduction, "#S}", "LMFS-RED"},
    {".16", Range::Date, "#N}", "LMF-DATA"},
    {".16", Range::Date, "#S}", "LMFS-DATA"},
    {".55", Range::Coo, "#}", "FD-COO"},
    {".56", Range::Date, "#}", "FD-DATA"},
    {kWholeDetailTape, Range::None, "", "FD"},
}};

bool AllDigits(std::string_view s) {
  for (const char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// It is only called on texts that passed AllDigits and are at most four digits long, so it cannot
// overflow.
int Number(std::string_view digits) {
  int n = 0;
  for (const char c : digits) n = n * 10 + (c - '0');
  return n;
}

// Keeps only the last two decimal digits, so a day, a month or a year remainder always prints as
// exactly two characters.
std::string TwoDigits(unsigned n) {
  return {static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
}

std::string DdMmYy(std::chrono::year_month_day d) {
  return TwoDigits(static_cast<unsigned>(d.day())) + TwoDigits(static_cast<unsigned>(d.month())) +
         TwoDigits(static_cast<unsigned>(static_cast<int>(d.year()) % 100));
}

// A number limit, zero-filled to width; the default when empty.
std::optional<std::string> NumberLimit(std::string_view text, std::size_t width,
                                       std::string_view fallback) {
  // An empty limit takes the default. A limit of 1 to width digits is padded with zeros on the
  // left: "12" at width 4 gives "0012". Anything longer, or anything with a non-digit, fails.
  if (text.empty()) return std::string(fallback);
  if (text.size() > width || !AllDigits(text)) return std::nullopt;
  return std::string(width - text.size(), '0') + std::string(text);
}

// A date limit as ddmmyy; today when empty.
std::optional<std::string> DateLimit(std::string_view text, std::chrono::year_month_day today) {
  if (text.empty()) return DdMmYy(today);
  // The length is checked first, so indexing positions 2 and 5 always stays inside the text.
  if ((text.size() != 8 && text.size() != 10) || text[2] != '/' || text[5] != '/') {
    return std::nullopt;
  }
  const std::string_view dd = text.substr(0, 2);
  const std::string_view mm = text.substr(3, 2);
  const std::string_view yy = text.substr(6);
  if (!AllDigits(dd) || !AllDigits(mm) || !AllDigits(yy)) return std::nullopt;
  // A two-digit year is taken as 20yy only to check the day against its month.
  const int year = yy.size() == 4 ? Number(yy) : 2000 + Number(yy);
  const std::chrono::year_month_day date{std::chrono::year{year},
                                         std::chrono::month{static_cast<unsigned>(Number(mm))},
                                         std::chrono::day{static_cast<unsigned>(Number(dd))}};
  // ok() rejects month 0 or 13 and any day past the month's end, including 29 February outside
  // leap years.
  if (!date.ok()) return std::nullopt;
  // A ten-character date keeps only the last two digits of its year in the command.
  return DdMmYy(date);
}

}  // namespace

std::optional<CapturePlan> BinaryPlan(int type, std::string* why) {
  // The reason is written only when the caller supplied a string to hold it.
  if (type < 0 || type >= static_cast<int>(kBinaryTypes.size())) {
    if (why) *why = "tipo " + std::to_string(type) + " de captura binária não existe (0 a 4)";
    return std::nullopt;
  }
  const BinaryType& t = kBinaryTypes[static_cast<std::size_t>(type)];
  CapturePlan plan;
  for (const std::string_view reading : t.readings) {
    if (!reading.empty()) plan.commands.push_back(std::string(kEsc) + std::string(reading));
  }
  plan.stem = t.stem;
  plan.extension = ".BIN";
  return plan;
}

std::optional<CapturePlan> TextPlan(int type, std::string_view first, std::string_view last,
                                    std::chrono::year_month_day today, std::string* why) {
  if (type < 0 || type >= static_cast<int>(kTextTypes.size())) {
    if (why) *why = "tipo " + std::to_string(type) + " de captura de texto não existe (0 a 7)";
    return std::nullopt;
  }
  const TextType& t = kTextTypes[static_cast<std::size_t>(type)];
  // Both limits start as empty strings rather than nullopt, so Range::None builds its command with
  // no limits.
  std::optional<std::string> from = std::string();
  std::optional<std::string> to = std::string();
  switch (t.range) {
    case Range::None:
      break;
    case Range::Reduction:
      from = NumberLimit(first, 4, "0001");
      to = NumberLimit(last, 4, "9999");
      break;
    case Range::Coo:
      from = NumberLimit(first, 6, "000001");
      to = NumberLimit(last, 6, "999999");
      break;
    case Range::Date:
      from = DateLimit(first, today);
      to = DateLimit(last, today);
      break;
  }
  if (!from || !to) {
    if (why) {
      // Indexed by the Range value. None never fails, so its entry stays empty.
      static constexpr std::string_view kWanted[] = {
          "", "um contador de redução de 1 a 4 algarismos", "um COO de 1 a 6 algarismos",
          "uma data válida dd/mm/aaaa ou dd/mm/aa"};
      // When both limits are bad, only the first one is named.
      const bool firstBad = !from;
      *why = std::string(firstBad ? "limite inicial \"" : "limite final \"") +
             std::string(firstBad ? first : last) + "\" do tipo " + std::to_string(type) +
             " não é " + std::string(kWanted[static_cast<int>(t.range)]);
    }
    return std::nullopt;
  }
  CapturePlan plan;
  // Text type 1 with limits "1" and "" gives ESC, ".15", "0001", "9999" and "#N}" joined together.
  plan.commands.push_back(std::string(kEsc) + std::string(t.head) + *from + *to +
                          std::string(t.tail));
  plan.stem = t.stem;
  plan.extension = ".TXT";
  return plan;
}

std::string DefaultFileName(const CapturePlan& plan, std::chrono::year_month_day today) {
  // The date is written as yyyymmdd; snprintf cuts anything that does not fit in the buffer
  // instead of overrunning it.
  char date[16];
  std::snprintf(date, sizeof date, "%04d%02u%02u", static_cast<int>(today.year()),
                static_cast<unsigned>(today.month()), static_cast<unsigned>(today.day()));
  // Stem "LX" with extension ".TXT" gives "LX-", then the eight date digits, then ".TXT".
  return plan.stem + "-" + date + plan.extension;
}

}  // namespace drenix
