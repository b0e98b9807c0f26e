/*
 * Declares the options every subcommand shares on one CLI::App, all parsed into a single
 * CommonOptions that the subcommands read only when they run. The printer line and QX flag become
 * a ConsoleState through State(); the port, speed, timeout and verbosity go to the link as they
 * stand. OpenLink remembers, in a file-scope optional, the link options of the last port it
 * opened, and SpeedHint reads them later. So SpeedHint says nothing unless an OpenLink call before
 * it succeeded. Fail and PortFailure print one "talpex: " line on standard error and hand back the
 * exit code, so a caller can return them directly.
 */
#include "common_options.h"

#include <cstdio>
#include <optional>

#include "terminal.h"
#include "velto/protocol.h"

namespace talpex::cli {

namespace {

// The link that was opened, for the hint after a run the printer did not
// answer.
std::optional<LinkOptions> opened;

}  // namespace

ConsoleState CommonOptions::State() const {
  ConsoleState s;
  // Any value but "kova" gives Pirel; the --line transform below turns an accepted value into one
  // of the two spellings as listed, so "KOVA" arrives here as "kova".
  s.line = line == "kova" ? PrinterLine::Kova : PrinterLine::Pirel;
  s.qx = qx;
  return s;
}

void AddCommonOptions(CLI::App& app, CommonOptions& common) {
  // The transform runs before the range check: "COM3" and "com3" become "3"; "COM" alone stays as
  // typed and fails the range, and "Com3" keeps its prefix.
  app.add_option("--port", common.link.port, PortHelp())
      ->transform([](std::string port) {
        if (port.size() > 3 && (port.starts_with("COM") || port.starts_with("com")))
          port.erase(0, 3);
        return port;
      })
      ->check(CLI::Range(1, 16))
      ->capture_default_str();
  // Only a speed listed in velto::kLineSpeeds is accepted.
  app.add_option("--baud", common.link.baud, "line speed")
      ->check(CLI::IsMember(velto::kLineSpeeds))
      ->capture_default_str();
  app.add_option("--timeout", common.link.timeout, "seconds the printer has to answer a command")
      ->check(CLI::Range(1, 99))
      ->capture_default_str();
  app.add_option("--line", common.line,
                 "printer line: kova or pirel (which types a reading offers)")
      ->transform(CLI::IsMember({"kova", "pirel"}, CLI::ignore_case))
      ->capture_default_str();
  // Two flags, so that the help shows no value for either; the last given
  // wins.
  app.add_flag_callback(
         "--qx", [&common] { common.qx = true; }, "a printer of the QX line (the default)")
      ->trigger_on_parse();
  app.add_flag_callback(
         "--no-qx", [&common] { common.qx = false; }, "a printer outside the QX line")
      ->trigger_on_parse();
  // Verbose belongs to the link options, so the link itself sees it when opened.
  app.add_flag("-v,--verbose", common.link.verbose,
               "each command and reply on standard error (the technician password masked)");
  app.add_flag("--raw", common.raw,
               "Windows-1252 bytes in and out as the printer has them, instead of UTF-8");
}

std::string Footer(const char* example) {
  return std::string("Example:\n") + example +
         "\nCommon options (--port, --baud, --timeout, --line, --qx/--no-qx, --verbose, --raw): "
         "see talpex --help.\n" +
         ExitCodeHelp();
}

// The message gets the program's prefix: Fail(code, "x") prints "talpex: x" and returns code
// unchanged.
ExitCode Fail(ExitCode code, const std::string& message) {
  std::fprintf(stderr, "talpex: %s\n", message.c_str());
  return code;
}

bool OpenLink(PrinterLink& link, const CommonOptions& common) {
  if (!link.Open(common.link)) return false;
  // Set only after a successful open, so a failed open leaves what an earlier one recorded.
  opened = common.link;
  return true;
}

ExitCode PortFailure(const CommonOptions& common) {
  // An empty cause adds nothing: port 2 gives "talpex: COM2 could not be opened", and with a cause
  // "talpex: COM2 could not be opened: <cause>".
  const std::string cause = OpenFailure();
  return Fail(kPortNotOpened, "COM" + std::to_string(common.link.port) + " could not be opened" +
                                  (cause.empty() ? "" : ": " + cause));
}

void SpeedHint() {
  // With port 1 opened at 9600, the line reads "COM1 was tried at 9600 baud" and suggests "talpex
  // --port 1 discover".
  if (!opened) return;
  std::fprintf(stderr,
               "talpex: COM%d was tried at %d baud; if the printer runs at another speed, "
               "\"talpex --port %d discover\" finds it\n",
               opened->port, opened->baud, opened->port);
}

}  // namespace talpex::cli
