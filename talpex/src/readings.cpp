#include "readings.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <vector>

#include "decoding/reduction_decoder.h"
#include "decoding/totals_decoder.h"
#include "decoding/transaction_status_decoder.h"
#include "page/model_line.h"
#include "page_driver.h"
#include "reading_json.h"
#include "velto/cp1252.h"

namespace talpex::cli {

namespace {

constexpr const char* kNoTypeCaption = "Sem parâmetros";  // ESC.28 without a letter

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

const char* LineName(LineCondition condition) {
  switch (condition) {
    case LineCondition::QX:
      return "the QX line (--qx)";
    case LineCondition::NotQX:
      return "a line other than QX (--no-qx)";
    case LineCondition::Kova:
      return "the Kova line (--line kova)";
    case LineCondition::Pirel:
      return "the Pirel line (--line pirel)";
    case LineCondition::Any:
      return "any line";
  }
  return "";
}

// The radio of the page's "Tipo" panel for a type, as the console offers it:
// the model line enables only some.
std::string TypeRadio(PageDriver& page, const std::string& type, const ConsoleState& state,
                      std::string& error) {
  const std::string caption = type.empty() ? kNoTypeCaption : Upper(type);
  const std::string radio = page.RadioWithCaption(caption);
  if (radio.empty()) {
    error = "no type \"" + type + "\" on this reading";
    return {};
  }
  const LineCondition line = page.LineOf(radio);
  if (!Holds(line, state.line, state.qx)) {
    error = "type " + caption + " is only for " + LineName(line);
    return {};
  }
  return radio;
}

void Write(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

// A line of a decoded view (UTF-8) on standard output.
void WriteLine(const std::string& utf8, bool raw) {
  Write((raw ? velto::Utf8ToCp1252(utf8).value_or(utf8) : utf8) + "\n");
}

// A reply that is not a reading: shown, and why the run ends.
ExitCode Unanswered(const std::string& command, const std::string& reply,
                    const ReadingOptions& options) {
  if (options.json) {
    Write(ReadingJson(command, reply, {}).dump(2) + "\n");
  } else {
    WriteLine(velto::Cp1252ToUtf8(reply), options.raw);
  }
  // Whatever else ended a reading counts as a refusal.
  const ReplyKind kind =
      KindOf(reply) == ReplyKind::NoAnswer ? ReplyKind::NoAnswer : ReplyKind::Refused;
  std::fprintf(stderr, "talpex: %s: %s\n",
               kind == ReplyKind::NoAnswer ? "no answer from the printer" : "the printer refused",
               velto::Cp1252ToUtf8(reply).c_str());
  return ExitCodeOf(kind);
}

ExitCode Show(const std::string& command, const std::string& reply,
              const std::vector<DecodedField>& fields, const ReadingOptions& options) {
  if (options.json) {
    Write(ReadingJson(command, reply, fields).dump(2) + "\n");
  } else {
    for (const std::string& line : LinesOf(fields)) WriteLine(line, options.raw);
  }
  return kDone;
}

using Decoder = std::optional<std::vector<DecodedField>> (*)(const std::string& reply,
                                                             const ConsoleState& state);

// One reading of a "Tipo" page: the type chosen, the page's composer, one
// exchange, the page's decoder (none: the reply as it came).
ExitCode TypeReading(PrinterLink& link, int number, const std::string& type,
                     const ReadingOptions& options, Decoder decode) {
  ConsoleState state = options.state;
  PageDriver page(number, state);
  std::string error;
  const std::string radio = TypeRadio(page, type, state, error);
  if (radio.empty()) {
    std::fprintf(stderr, "talpex: %s\n", error.c_str());
    return kBadArguments;
  }
  page.Click(radio);
  const Composition c = page.Compose();
  const std::string reply = link.Send(c.text);
  if (KindOf(reply) != ReplyKind::Accepted) return Unanswered(c.text, reply, options);
  if (decode == nullptr) {
    if (options.json) return Show(c.text, reply, {}, options);
    WriteLine(velto::Cp1252ToUtf8(reply), options.raw);
    return kDone;
  }
  return Show(c.text, reply, decode(reply, state).value_or(std::vector<DecodedField>{}), options);
}

// The selection of ESC.59 as its entry mask takes it: digits only.
std::string Selection(const std::string& text) {
  std::string digits = text;
  std::erase(digits, '/');
  return digits;
}

}  // namespace

std::string CheckReadingType(int command, const std::string& type, const ConsoleState& state) {
  ConsoleState s = state;
  PageDriver page(command, s);
  std::string error;
  TypeRadio(page, type, s, error);
  return error;
}

std::string CheckReductionRange(const std::string& from, const std::string& to) {
  for (const std::string& t : {from, to}) {
    const std::string digits = Selection(t);
    if (digits.empty() || digits.size() > 6 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return "\"" + t + "\" is neither a reduction counter nor a date (ddmmyy or dd/mm/yy)";
    }
  }
  return {};
}

ExitCode RunTotals(PrinterLink& link, const std::string& type, const ReadingOptions& options) {
  return TypeReading(link, 27, type, options, [](const std::string& reply, const ConsoleState&) {
    return DecodeTotalsFields(reply);
  });
}

ExitCode RunStatus(PrinterLink& link, const std::string& type, const ReadingOptions& options) {
  return TypeReading(link, 28, type, options, [](const std::string& reply, const ConsoleState& s) {
    return DecodeTransactionStatusFields(reply, {s.decimalMark, s.groupMark});
  });
}

ExitCode RunTables(PrinterLink& link, const std::string& type, const ReadingOptions& options) {
  return TypeReading(link, 29, type, options, nullptr);
}

ExitCode RunReduction(PrinterLink& link, const std::string& from, const std::string& to,
                      const ReadingOptions& options) {
  ConsoleState state = options.state;
  PageDriver page(59, state);
  page.Type("SelecaoInicial59", Selection(from));
  page.Type("SelecaoFinal59", Selection(to));
  const Composition c = page.Compose();
  const ReductionRetrieval retrieval =
      RetrieveReductionData(c.text, [&](std::string_view command) { return link.Send(command); });
  if (retrieval.stopped) {
    // The console's own explanation: how many blocks and bytes came.
    if (options.json) {
      Write(ReadingJson(c.text, retrieval.lastReply, {}).dump(2) + "\n");
    } else {
      WriteLine(velto::Cp1252ToUtf8(retrieval.lastReply), options.raw);
    }
    std::fprintf(stderr, "talpex: %s\n", ReductionStoppedMessage(retrieval).c_str());
    return kNeverEnded;
  }
  if (!retrieval.complete()) return Unanswered(c.text, retrieval.lastReply, options);
  if (options.json)
    return Show(c.text, retrieval.lastReply, ReductionFields(retrieval.record), options);
  const std::string text = DecodeReductionRecord(retrieval.record);
  Write(options.raw ? velto::Utf8ToCp1252(text).value_or(text) : text);
  return kDone;
}

}  // namespace talpex::cli
