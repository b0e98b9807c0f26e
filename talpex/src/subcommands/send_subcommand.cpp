// talpex send: command texts as typed, from the command line or one a line
// from standard input, each reply printed.
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "command_text.h"
#include "subcommands.h"

namespace talpex::cli {

namespace {

// One command sent; its reply printed. Anything but an accepted reply ends
// the run.
ExitCode SendOne(PrinterLink& link, const std::string& command, const CommonOptions& common) {
  // Each command waits for its reply before the next is sent.
  const std::string reply = link.Send(command);
  const std::string shown = ForTerminal(reply, common.raw) + "\n";
  // Written with fwrite and the string's size, so every byte of the reply is printed, whatever its
  // value.
  std::fwrite(shown.data(), 1, shown.size(), stdout);
  // Flushed so that each reply shows before the program waits on the next one.
  std::fflush(stdout);
  const ReplyKind kind = KindOf(reply);
  if (kind == ReplyKind::Accepted) return kDone;
  // ExitCodeOf turns the kind into the run's exit code, and the message tells "no answer" apart
  // from a refusal.
  return Fail(ExitCodeOf(kind), kind == ReplyKind::NoAnswer ? "no answer from the printer"
                                                            : "the printer refused the command");
}

ExitCode RunSend(const std::vector<std::string>& texts, const CommonOptions& common) {
  // "-" reads standard input only when it is the sole text; among other texts it is taken as a
  // command.
  const bool fromInput = texts.size() == 1 && texts.front() == "-";
  std::vector<std::string> commands;
  // Every typed text is checked before the port is opened, so one bad text means nothing is sent.
  if (!fromInput) {
    for (const std::string& t : texts) {
      std::string error;
      const auto command = CommandOfTyped(t, common.raw, error);
      if (!command) return Fail(kBadArguments, Quoted(t) + ": " + error);
      commands.push_back(*command);
    }
  }
  PrinterLink link;
  if (!OpenLink(link, common)) return PortFailure(common);
  if (!fromInput) {
    for (const std::string& command : commands)
      if (const ExitCode code = SendOne(link, command, common); code != kDone) return code;
    return kDone;
  }
  // One command a line; empty lines and lines starting with "#" are skipped.
  std::string line;
  // Lines from standard input are checked one at a time, so a bad line ends the run after the
  // lines before it were sent.
  while (std::getline(std::cin, line)) {
    // A trailing carriage return is dropped, so files with CRLF line ends read the same as LF
    // ones.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.front() == '#') continue;
    std::string error;
    const auto command = CommandOfTyped(line, common.raw, error);
    if (!command) return Fail(kBadArguments, Quoted(line) + ": " + error);
    if (const ExitCode code = SendOne(link, *command, common); code != kDone) return code;
  }
  return kDone;
}

}  // namespace

Subcommand AddSend(CLI::App& app, const CommonOptions& common) {
  // Held by a shared pointer because CLI11 fills the vector after this function returns, and the
  // run closure reads it later.
  auto texts = std::make_shared<std::vector<std::string>>();
  CLI::App* send = app.add_subcommand(
      "send", "Sends command texts as typed after the ESC byte and prints each reply");
  send->add_option("TEXT", *texts,
                   "\".23}\" (or \"23\"); \"-\" reads one command a line from standard input")
      ->required();
  send->footer(Footer("  talpex send .23} .27G}\n  printf '.23}\\n.28}\\n' | talpex send -"));
  return {send, [texts, &common] { return RunSend(*texts, common); }};
}

}  // namespace talpex::cli
