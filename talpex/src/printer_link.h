// The printer as talpex reaches it: the console's command link (prnlink),
// with the exchanges shown on standard error when asked for.
#pragma once

#include <string>
#include <string_view>

#include "exit_codes.h"
#include "link/prnlink_link.h"

namespace talpex::cli {

struct LinkOptions {
  int port = 1;          // COM port, 1 to 16
  int baud = 9600;       // one of velto::kLineSpeeds
  int timeout = 5;       // seconds the printer has to answer each command
  bool verbose = false;  // each command and reply on standard error
};

// What a reply says about its command.
enum class ReplyKind {
  Accepted,  // anything but a refusal
  Refused,   // the printer refused: ".-" and its error
  NoAnswer,  // no reply, or the link's refusal in words (".-COM1 sem resposta ..." and the like)
};

ReplyKind KindOf(std::string_view reply);

// The exit code a reply of that kind ends a run with.
ExitCode ExitCodeOf(ReplyKind kind);

class PrinterLink {
 public:
  PrinterLink() = default;
  ~PrinterLink();
  PrinterLink(const PrinterLink&) = delete;
  PrinterLink& operator=(const PrinterLink&) = delete;

  // Opens the port; false when it could not be opened.
  bool Open(const LinkOptions& options);

  // Sends one command (ESC first, Windows-1252) and returns the reply.
  std::string Send(std::string_view command);

  // Ends the Send under way on another thread at once: its reply is the
  // link's ".-COM<n> comando interrompido}".
  static void Interrupt();

 private:
  PrnLink link_;
  LinkOptions options_;
  bool open_ = false;
};

// A command (ESC first, Windows-1252) as talpex shows it and the service
// journals it: without its ESC, the technician password masked, UTF-8.
std::string ShownCommand(std::string_view command);

// A text of the printer (Windows-1252) for a terminal: UTF-8, or the bytes
// as they came with raw.
std::string ForTerminal(std::string_view cp1252, bool raw);

// The baud discovery of the serial library on a port: the speed found, 0
// when the printer answered at none, -1 when the port could not be opened.
int DiscoverBaud(int port, int timeout);

// Why the last opening of a port failed, for the terminal: the device's path
// (or address) and the system's reason, as the serial library gives them;
// empty when it gave none.
std::string OpenFailure();

}  // namespace talpex::cli
