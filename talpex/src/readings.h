// The readings of commands 27, 28, 29 and 59: composed on the console's
// pages, decoded by the console's decoders, shown as the console shows them
// or as one JSON object. Taking a reading and showing it are apart, so that
// the command line and the service give the same answer from the same code.
#pragma once

#include <string>
#include <vector>

#include "decoding/decoded_field.h"
#include "decoding/reply_envelope.h"
#include "exit_codes.h"
#include "page/page_model.h"
#include "printer_link.h"
#include "range_values.h"

namespace talpex::cli {

struct ReadingOptions {
  bool json = false;
  bool raw = false;  // the printer's characters as they came (Windows-1252)
  ConsoleState state;
};

// A reading as the printer gave it.
struct Reading {
  std::string command;                   // ESC first, Windows-1252
  std::string reply;                     // the last reply
  ReplyKind kind = ReplyKind::Accepted;  // Accepted: the whole reading came
  std::vector<DecodedField> fields;      // decoded
  bool asReply = false;                  // shown as the reply came (the tables)
  std::string text;                      // the reduction data as the console shows it (UTF-8)
  std::string stopped;  // the printer never ended the reading: the console's explanation
};

// Each reads through send, after the checks below passed.
Reading ReadTotals(const SendFn& send, const std::string& type, const ConsoleState& state);
// An empty type: ".28}" (the page's "Sem parâmetros").
Reading ReadStatus(const SendFn& send, const std::string& type, const ConsoleState& state);
Reading ReadTables(const SendFn& send, const std::string& type, const ConsoleState& state);
// from and to: reduction counters, or dates as ddmmyy (a "/" between the parts
// is dropped, as the console's entry mask takes only digits).
Reading ReadReduction(const SendFn& send, const std::string& from, const std::string& to,
                      const ConsoleState& state);

// Each shows a reading on standard output and ends as the reply says.
ExitCode RunTotals(PrinterLink& link, const std::string& type, const ReadingOptions& options);
ExitCode RunStatus(PrinterLink& link, const std::string& type, const ReadingOptions& options);
ExitCode RunTables(PrinterLink& link, const std::string& type, const ReadingOptions& options);
ExitCode RunReduction(PrinterLink& link, const std::string& from, const std::string& to,
                      const ReadingOptions& options);

// Checks the parts of a reading that need no printer; empty when all is
// well, else why not. Used before the port is opened.
std::string CheckReadingType(int command, const std::string& type, const ConsoleState& state);
// from and to: both reduction counters or both dates; a message names them
// so (none: only their values).
std::string CheckReductionRange(const std::string& from, const std::string& to,
                                RangeNames names = {});

}  // namespace talpex::cli
