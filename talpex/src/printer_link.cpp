/*
 * Wraps the prnlink command link for talpex: PrinterLink opens a port with the given options,
 * sends each command with optional echo on standard error, and closes the port on destruction if
 * it opened. KindOf and ExitCodeOf turn a reply into an outcome and exit code, and free helpers
 * show commands without ESC and secrets, probe the baud rate and report why a port failed to open.
 */
#include "printer_link.h"

#include <cabrix.h>
#include <cabrix_open_failure.h>
#include <prnlink.h>

#include <algorithm>
#include <cstdio>
#include <optional>

#include "velto/cp1252.h"
#include "velto/protocol.h"
#include "velto/secret_mask.h"

namespace talpex::cli {

namespace {

constexpr char kEsc = '\x1b';
constexpr const char* kSerialId = "SERIAL";

}  // namespace

ReplyKind KindOf(std::string_view reply) {
  if (reply.empty()) return ReplyKind::NoAnswer;
  const std::optional<velto::Refusal> refusal = velto::RefusalOf(reply);
  if (!refusal) return ReplyKind::Accepted;
  // The link speaks for a printer that did not answer: ".-COM<n> ..." or,
  // with no port open, ".-----".
  if (refusal->code.starts_with("COM") || refusal->code == "----") return ReplyKind::NoAnswer;
  return ReplyKind::Refused;
}

ExitCode ExitCodeOf(ReplyKind kind) {
  switch (kind) {
    case ReplyKind::Refused:
      return kRefused;
    case ReplyKind::NoAnswer:
      return kNoAnswer;
    case ReplyKind::Accepted:
      break;
  }
  return kDone;
}

PrinterLink::~PrinterLink() {
  // Closes with the port of the last Open, and only when that Open succeeded.
  if (open_) link_.close(options_.port);
}

bool PrinterLink::Open(const LinkOptions& options) {
  options_ = options;
  // talpex tells every failure itself, in one line that quotes the link's
  // reason: the link's own lines would say it twice.
  AvisosEmStderr(0);
  open_ = link_.open(options.port, options.timeout, options.baud);
  return open_;
}

std::string PrinterLink::Send(std::string_view command) {
  if (options_.verbose) std::fprintf(stderr, "> %s\n", ShownCommand(command).c_str());
  std::string text = link_.send(std::string(command));
  if (options_.verbose) std::fprintf(stderr, "< %s\n", velto::Cp1252ToUtf8(text).c_str());
  return text;
}

void PrinterLink::Interrupt() {
  InterrompeComando();
}

std::string ShownCommand(std::string_view command) {
  std::string text = velto::MaskSecrets(command);
  if (!text.empty() && text.front() == kEsc) text.erase(0, 1);
  return velto::Cp1252ToUtf8(text);
}

std::string ForTerminal(std::string_view cp1252, bool raw) {
  return raw ? std::string(cp1252) : velto::Cp1252ToUtf8(cp1252);
}

int DiscoverBaud(int port, int timeout) {
  // The probe opens at 9600 with the timeout kept to 1 to 60 seconds, so 0 becomes 1 and 90
  // becomes 60; any nonzero open result counts as an unopened port.
  if (ECFOpenSerial(port, 9600, std::clamp(timeout, 1, 60), 0, 0, kSerialId) != 0) return -1;
  const int baud = ECFGetBaudRateSerial();
  ECFCloseSerial();
  return baud < 0 ? -1 : baud;
}

std::string OpenFailure() {
  char text[512] = {};
  CabrixOpenFailure(text, sizeof text);
  return velto::Cp1252ToUtf8(text);
}

}  // namespace talpex::cli
