/*
 * Takes the readings of commands 27, 28, 29 and 59 as the console's pages do. Each Read function
 * builds the command's page with the console's settings, clicks the type's radio or types the
 * reduction range, composes the command, sends it through a SendFn and decodes the reply into a
 * Reading. The Run functions check the type first, then read through the PrinterLink and print
 * with Shown, which turns the reply's kind into an exit code. TypeRadio serves both the check and
 * the reading, so both accept the same types.
 */
#include "readings.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <vector>

#include "commands/registry.h"
#include "decoding/reduction_decoder.h"
#include "decoding/totals_decoder.h"
#include "decoding/transaction_status_decoder.h"
#include "page/model_line.h"
#include "page/page_controls.h"
#include "reading_json.h"
#include "velto/cp1252.h"

namespace talpex::cli {

namespace {

// The caption matched against a radio's label when the type is empty; any other type is matched
// upper-cased.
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
  // Reached only for a value outside the listed enumerators.
  return "";
}

// The radio of the page's "Tipo" panel for a type, as the console offers it:
// the model line enables only some.
std::string TypeRadio(const PageControls& page, const std::string& type, const ConsoleState& state,
                      std::string& error) {
  // Upper-casing lets "a" and "A" both pick the radio labelled "A".
  const std::string caption = type.empty() ? kNoTypeCaption : Upper(type);
  const FieldSpec* radio = nullptr;
  // Only the first page is searched; when two radios share a label, the later one is kept.
  for (const FieldSpec& f : page.page(0)->fields)
    if (f.kind == FieldKind::Radio && caption == f.label) radio = &f;
  if (radio == nullptr) {
    error = "no type \"" + type + "\" on this reading";
    return {};
  }
  const LineCondition line = radio->line;
  // Holds compares the radio's line condition with the configured line and QX flag, so a type the
  // console would disable is refused with the flag that enables it.
  if (!Holds(line, state.line, state.qx)) {
    error = "type " + caption + " is only for " + LineName(line);
    return {};
  }
  // The radio's control name, which click takes; on either error an empty string comes back and
  // error says why.
  return radio->name;
}

// The page of a reading as the window starts it, with the console's settings.
PageControls ReadingPage(int number, const ConsoleState& state) {
  const CommandPage* page = FindCommand(number);
  // Only the fixed numbers 27, 28, 29 and 59 reach here, so the throw marks a registry without
  // that page.
  if (page == nullptr) throw std::invalid_argument("no page for command " + std::to_string(number));
  PageControls controls(*page);
  // The settings are set after construction, before any click, so the page composes with the
  // console's state.
  controls.state = state;
  return controls;
}

void Write(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

// A line of a decoded view (UTF-8) on standard output.
void WriteLine(const std::string& utf8, bool raw) {
  // With raw, the text goes back to Windows-1252; a text that cannot convert is written as UTF-8
  // unchanged.
  Write((raw ? velto::Utf8ToCp1252(utf8).value_or(utf8) : utf8) + "\n");
}

// A reading that did not come whole: the reply shown, and why the run ends.
ExitCode Unanswered(const Reading& r, const ReadingOptions& options) {
  if (options.json) {
    // No fields: nothing was decoded, so the object carries only the command and the reply.
    Write(ReadingJson(r.command, r.reply, {}).dump(2) + "\n");
  } else {
    WriteLine(velto::Cp1252ToUtf8(r.reply), options.raw);
  }
  // The reply goes to standard output and the reason to standard error, so a script reading
  // standard output still gets the reply.
  std::fprintf(stderr, "talpex: %s: %s\n",
               r.kind == ReplyKind::NoAnswer ? "no answer from the printer" : "the printer refused",
               velto::Cp1252ToUtf8(r.reply).c_str());
  return ExitCodeOf(r.kind);
}

// Whatever else ended a reading counts as a refusal.
ReplyKind KindOfReading(const std::string& reply) {
  // A reduction that stops without completing may end on an accepted reply; it is reported as
  // refused, so Shown never takes an unfinished reading as accepted.
  return KindOf(reply) == ReplyKind::NoAnswer ? ReplyKind::NoAnswer : ReplyKind::Refused;
}

using Decoder = std::optional<std::vector<DecodedField>> (*)(const std::string& reply,
                                                             const ConsoleState& state);

// One reading of a "Tipo" page: the type chosen, the page's composer, one
// exchange, the page's decoder (none: the reply as it came). The type was
// checked before.
Reading TypeReading(const SendFn& send, int number, const std::string& type,
                    const ConsoleState& options, Decoder decode) {
  PageControls page = ReadingPage(number, options);
  std::string error;
  // The error is dropped: the type was checked before, through Checked or CheckReadingType.
  page.click(TypeRadio(page, type, page.state, error));
  Reading r;
  r.command = page.compose().text;
  r.reply = send(r.command);
  // A refused or unanswered reply ends the reading undecoded, with no fields.
  if (KindOf(r.reply) != ReplyKind::Accepted) {
    r.kind = KindOfReading(r.reply);
    return r;
  }
  // The tables page has no decoder, so Shown prints its reply as it came.
  r.asReply = decode == nullptr;
  if (decode != nullptr)
    r.fields = decode(r.reply, page.state).value_or(std::vector<DecodedField>{});
  return r;
}

// The order decides the output: an unfinished reading, then JSON, then the reduction's text, then
// the raw reply, then the decoded lines.
ExitCode Shown(const Reading& r, const ReadingOptions& options) {
  if (r.kind != ReplyKind::Accepted) return Unanswered(r, options);
  if (options.json) {
    Write(ReadingJson(r.command, r.reply, r.fields).dump(2) + "\n");
  } else if (!r.text.empty()) {
    // The reduction's text carries its own line ends, so no newline is added.
    Write(options.raw ? velto::Utf8ToCp1252(r.text).value_or(r.text) : r.text);
  } else if (r.asReply) {
    WriteLine(velto::Cp1252ToUtf8(r.reply), options.raw);
  } else {
    for (const std::string& line : LinesOf(r.fields)) WriteLine(line, options.raw);
  }
  return kDone;
}

// The type is checked here too, for the command line's message.
ExitCode Checked(int number, const std::string& type, const ReadingOptions& options) {
  // A bad type ends the run before anything is sent.
  if (std::string error = CheckReadingType(number, type, options.state); !error.empty()) {
    std::fprintf(stderr, "talpex: %s\n", error.c_str());
    return kBadArguments;
  }
  return kDone;
}

SendFn Through(PrinterLink& link) {
  // The lambda holds link by reference; the Run functions use it only while link lives.
  return [&link](std::string_view command) { return link.Send(command); };
}

// The selection of ESC.59 as its entry mask takes it: digits only.
std::string Selection(const std::string& text) {
  std::string digits = text;
  // "dd/mm/yy" becomes "ddmmyy"; a counter, having no slash, passes unchanged.
  std::erase(digits, '/');
  return digits;
}

}  // namespace

// Builds the page without sending anything, so it can run before the port is opened.
std::string CheckReadingType(int command, const std::string& type, const ConsoleState& state) {
  const PageControls page = ReadingPage(command, state);
  std::string error;
  TypeRadio(page, type, page.state, error);
  return error;
}

std::string CheckReductionRange(const std::string& from, const std::string& to, RangeNames names) {
  return CheckRange(RangeKind::CounterOrDate, from, to, names);
}

Reading ReadTotals(const SendFn& send, const std::string& type, const ConsoleState& state) {
  // The totals decoder ignores the settings; the status decoder takes the decimal and group marks
  // from them.
  return TypeReading(send, 27, type, state, [](const std::string& reply, const ConsoleState&) {
    return DecodeTotalsFields(reply);
  });
}

Reading ReadStatus(const SendFn& send, const std::string& type, const ConsoleState& state) {
  return TypeReading(send, 28, type, state, [](const std::string& reply, const ConsoleState& s) {
    return DecodeTransactionStatusFields(reply, {s.decimalMark, s.groupMark});
  });
}

Reading ReadTables(const SendFn& send, const std::string& type, const ConsoleState& state) {
  return TypeReading(send, 29, type, state, nullptr);
}

Reading ReadReduction(const SendFn& send, const std::string& from, const std::string& to,
                      const ConsoleState& options) {
  PageControls page = ReadingPage(59, options);
  page.type("SelecaoInicial59", Selection(from));
  page.type("SelecaoFinal59", Selection(to));
  Reading r;
  r.command = page.compose().text;
  // The retrieval may exchange more than once; only its last reply is kept.
  const ReductionRetrieval retrieval = RetrieveReductionData(r.command, send);
  r.reply = retrieval.lastReply;
  // The printer never ended the reading: refused, with the console's explanation, which
  // RunReduction turns into kNeverEnded.
  if (retrieval.stopped) {
    r.kind = ReplyKind::Refused;
    r.stopped = ReductionStoppedMessage(retrieval);
    return r;
  }
  if (!retrieval.complete()) {
    r.kind = KindOfReading(r.reply);
    return r;
  }
  // Fields feed the JSON; the text feeds the console view.
  r.fields = ReductionFields(retrieval.record);
  r.text = DecodeReductionRecord(retrieval.record);
  return r;
}

ExitCode RunTotals(PrinterLink& link, const std::string& type, const ReadingOptions& options) {
  if (const ExitCode code = Checked(27, type, options); code != kDone) return code;
  return Shown(ReadTotals(Through(link), type, options.state), options);
}

ExitCode RunStatus(PrinterLink& link, const std::string& type, const ReadingOptions& options) {
  if (const ExitCode code = Checked(28, type, options); code != kDone) return code;
  return Shown(ReadStatus(Through(link), type, options.state), options);
}

ExitCode RunTables(PrinterLink& link, const std::string& type, const ReadingOptions& options) {
  if (const ExitCode code = Checked(29, type, options); code != kDone) return code;
  return Shown(ReadTables(Through(link), type, options.state), options);
}

ExitCode RunReduction(PrinterLink& link, const std::string& from, const std::string& to,
                      const ReadingOptions& options) {
  const Reading r = ReadReduction(Through(link), from, to, options.state);
  if (!r.stopped.empty()) {
    // The console's own explanation: how many blocks and bytes came.
    if (options.json) {
      Write(ReadingJson(r.command, r.reply, {}).dump(2) + "\n");
    } else {
      WriteLine(velto::Cp1252ToUtf8(r.reply), options.raw);
    }
    std::fprintf(stderr, "talpex: %s\n", r.stopped.c_str());
    // A distinct code, so a script can tell an unended reading from a refusal.
    return kNeverEnded;
  }
  return Shown(r, options);
}

}  // namespace talpex::cli
