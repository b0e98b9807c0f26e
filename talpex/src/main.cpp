// talpex: the toolkit's printer commands from the command line, for scripts,
// remote shells and point-of-sale developers. Each subcommand opens the
// port, does its work through the console's command link and the console's
// own composers, decoders and capture, and ends with one of the exit codes of
// exit_codes.h.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "capture/platform.h"
#include "capture_job.h"
#include "command_text.h"
#include "exit_codes.h"
#include "printer_link.h"
#include "readings.h"
#ifdef TALPEX_SERVE
#include "serve/serve.h"
#endif
#include "terminal.h"
#include "velto/protocol.h"

namespace talpex::cli {
namespace {

struct Common {
  LinkOptions link;
  std::string line = "pirel";
  bool qx = true;
  bool raw = false;

  ConsoleState State() const {
    ConsoleState s;
    s.line = line == "kova" ? PrinterLine::Kova : PrinterLine::Pirel;
    s.qx = qx;
    return s;
  }
};

std::string Footer(const char* example) {
  return std::string("Example:\n") + example +
         "\nCommon options (--port, --baud, --timeout, --line, --qx/--no-qx, --verbose, --raw): "
         "see talpex --help.\n" +
         ExitCodeHelp();
}

ExitCode Fail(ExitCode code, const std::string& message) {
  std::fprintf(stderr, "talpex: %s\n", message.c_str());
  return code;
}

// The link that was opened, for the hint after a run the printer did not
// answer.
std::optional<LinkOptions> opened;

bool OpenLink(PrinterLink& link, const Common& common) {
  if (!link.Open(common.link)) return false;
  opened = common.link;
  return true;
}

// After "no answer": the speed tried, and how to find the printer's.
void SpeedHint() {
  if (!opened) return;
  std::fprintf(stderr,
               "talpex: COM%d was tried at %d baud; if the printer runs at another speed, "
               "\"talpex --port %d discover\" finds it\n",
               opened->port, opened->baud, opened->port);
}

ExitCode PortFailure(const Common& common) {
  const std::string cause = OpenFailure();
  return Fail(kPortNotOpened, "COM" + std::to_string(common.link.port) + " could not be opened" +
                                  (cause.empty() ? "" : ": " + cause));
}

// One command sent; its reply printed. Anything but an accepted reply ends
// the run.
ExitCode SendOne(PrinterLink& link, const std::string& command, const Common& common) {
  const std::string reply = link.Send(command);
  const std::string shown = ForTerminal(reply, common.raw) + "\n";
  std::fwrite(shown.data(), 1, shown.size(), stdout);
  std::fflush(stdout);
  const ReplyKind kind = KindOf(reply);
  if (kind == ReplyKind::Accepted) return kDone;
  return Fail(ExitCodeOf(kind), kind == ReplyKind::NoAnswer ? "no answer from the printer"
                                                            : "the printer refused the command");
}

ExitCode RunSend(const std::vector<std::string>& texts, const Common& common) {
  const bool fromInput = texts.size() == 1 && texts.front() == "-";
  std::vector<std::string> commands;
  if (!fromInput) {
    for (const std::string& t : texts) {
      std::string error;
      const auto command = CommandOfTyped(t, common.raw, error);
      if (!command) return Fail(kBadArguments, "\"" + t + "\": " + error);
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
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.front() == '#') continue;
    std::string error;
    const auto command = CommandOfTyped(line, common.raw, error);
    if (!command) return Fail(kBadArguments, "\"" + line + "\": " + error);
    if (const ExitCode code = SendOne(link, *command, common); code != kDone) return code;
  }
  return kDone;
}

int Run(int argc, char** argv) {
  CLI::App app{
      "talpex: a Velto fiscal printer (or its emulator) from the command line, through the "
      "toolkit's command link and the test console's own composers, decoders and capture.",
      "talpex"};
  app.set_version_flag("--version", std::string("talpex ") + TALPEX_VERSION);
  app.require_subcommand(1, 1);
  app.fallthrough();
  app.footer(std::string("Example:\n"
                         "  CABRIX_COM1=/dev/pts/4 talpex send .23}\n"
                         "  talpex totals 1 --json\n") +
             ExitCodeHelp());

  Common common;
  app.add_option("--port", common.link.port, PortHelp())
      ->transform([](std::string port) {
        if (port.size() > 3 && (port.starts_with("COM") || port.starts_with("com")))
          port.erase(0, 3);
        return port;
      })
      ->check(CLI::Range(1, 16))
      ->capture_default_str();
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
  app.add_flag("--qx,!--no-qx", common.qx, "a printer of the QX line (the default) or not");
  app.add_flag("-v,--verbose", common.link.verbose,
               "each command and reply on standard error (the technician password masked)");
  app.add_flag("--raw", common.raw,
               "Windows-1252 bytes in and out as the printer has them, instead of UTF-8");

  // send
  std::vector<std::string> texts;
  CLI::App* send = app.add_subcommand(
      "send", "Sends command texts as typed after the ESC byte and prints each reply");
  send->add_option("TEXT", texts,
                   "\".23}\" (or \"23\"); \"-\" reads one command a line from standard input")
      ->required();
  send->footer(Footer("  talpex send .23} .27G}\n  printf '.23}\\n.28}\\n' | talpex send -"));

  // readings
  bool json = false;
  std::string totalsType = "1";
  CLI::App* totals =
      app.add_subcommand("totals", "Totals reading (ESC.27), decoded as the console shows it");
  totals->add_option("TYPE", totalsType, "1 to 9, A to M (H to M only with --qx)")
      ->capture_default_str();
  totals->add_flag("--json", json, "one JSON object: labels as keys, values as sent");
  totals->footer(Footer("  talpex totals 1 --json"));

  std::string statusType;
  CLI::App* status =
      app.add_subcommand("status", "Transaction status (ESC.28), decoded as the console shows it");
  status->add_option("TYPE", statusType, "none, or B to F (--line pirel) or W to Z (--line kova)");
  status->add_flag("--json", json,
                   "one JSON object: labels as keys, values as sent, amounts "
                   "also as numbers");
  status->footer(Footer("  talpex status\n  talpex status C --json"));

  std::string tablesType = "1";
  CLI::App* tables = app.add_subcommand("tables", "Table reading (ESC.29), the reply as it came");
  tables->add_option("N", tablesType, "1 to 9, A to R (M to R only with --qx)")
      ->capture_default_str();
  tables->add_flag("--json", json, "one JSON object with the command and the reply");
  tables->footer(Footer("  talpex tables 4"));

  std::string from = "0000";
  std::string to = "9999";
  CLI::App* reduction = app.add_subcommand(
      "reduction", "Reduction data (ESC.59) of a range of reductions or dates, decoded");
  reduction->add_option("--from", from, "first reduction counter (CRZ) or date (dd/mm/yy)")
      ->capture_default_str();
  reduction->add_option("--to", to, "last reduction counter or date")->capture_default_str();
  reduction->add_flag("--json", json, "one JSON object: labels as keys, values as sent");
  reduction->footer(Footer("  talpex reduction --from 0001 --to 0010 --json"));

  // capture
  CaptureRequest request;
  std::string captureFrom;
  std::string captureTo;
  CLI::App* capture = app.add_subcommand(
      "capture",
      "Media capture into a file, as the console's capture page: 1 X reading, 2 fiscal memory by "
      "reduction, 3 fiscal memory by date, 4 detail tape by COO, 5 detail tape by date");
  capture->add_option("MODE", request.mode, "1 to 5")->required()->check(CLI::Range(1, 5));
  CLI::Option* captureFromOption =
      capture->add_option("--from", captureFrom,
                          "first of the range: a reduction counter, a COO or a date dd/mm/yy "
                          "(default: the page's, 0000, 000001 or today)");
  CLI::Option* captureToOption =
      capture->add_option("--to", captureTo, "last of the range (default 9999, 999999 or today)");
  capture->add_flag("--simplified", request.simplified, "the simplified reading (modes 2 and 3)");
  capture->add_option("-o,--output", request.output,
                      "the file to write (default: the day's capture file, \"ddm2yyyy.VLT\" as "
                      "the console names it, in the current folder)");
  capture->footer(
      Footer("  talpex capture 4 --from 1 --to 20 -o tape.txt\n"
             "Ctrl-C stops the capture: the printer is told to stop its reading, every block\n"
             "received stays in the file, and talpex ends with code 130."));

  CLI::App* discover =
      app.add_subcommand("discover", "Finds the printer's line speed and prints it");
  discover->footer(Footer("  talpex discover --port 2"));

#ifdef TALPEX_SERVE
  serve::ServeOptions served;
  CLI::App* serveApp = app.add_subcommand(
      "serve",
      "Serves the printer to point-of-sale programs: an HTTP JSON API on one open port, every "
      "exchange in a journal, until SIGTERM or Ctrl-C");
  serveApp
      ->add_option("--listen", served.listen,
                   "ADDRESS:PORT to listen on ([::1]:PORT for IPv6; port 0: any free one). Any "
                   "address but loopback needs --token-file")
      ->capture_default_str();
  serveApp->add_option("--token-file", served.tokenFile,
                       "a file whose first line is the bearer token every request must carry");
  serveApp->add_option("--tls-cert", served.tlsCert, "PEM certificate: HTTPS instead of HTTP");
  serveApp->add_option("--tls-key", served.tlsKey, "PEM private key of --tls-cert");
  serveApp->add_option("--journal", served.journal, "the SQLite journal of every exchange")
      ->capture_default_str();
  serveApp->add_option("--captures", served.captures, "the folder of the capture files")
      ->capture_default_str();
  serveApp
      ->add_option("--wait", served.wait,
                   "seconds a request waits for the printer's line before it is answered 409 "
                   "(a capture holds it) or 503")
      ->check(CLI::Range(1, 600))
      ->capture_default_str();
  serveApp->add_option("--allow-origin", served.allowOrigins,
                       "a web page's origin let in (http://host:port); none by default");
  serveApp->footer(
      Footer("  talpex serve --port 1 --listen 127.0.0.1:8470\n"
             "  curl -s localhost:8470/v1/commands -H 'Content-Type: application/json' \\\n"
             "       -d '{\"text\": \".23}\"}'\n"
             "The API: /v1/openapi.json, or docs/serve.md."));
#endif

  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    return Fail(kBadArguments, std::string(e.what()) + " (see talpex --help)");
  }

  ReadingOptions reading{json, common.raw, common.State()};
  if (*send) return RunSend(texts, common);
#ifdef TALPEX_SERVE
  if (*serveApp) return serve::RunServe(served, common.link, reading.state);
#endif
  if (*discover) {
    const int baud = DiscoverBaud(common.link.port, common.link.timeout);
    if (baud < 0) return PortFailure(common);
    if (baud == 0) return Fail(kNoAnswer, "the printer answered at no speed");
    std::printf("%d\n", baud);
    return kDone;
  }
  if (*capture) {
    if (*captureFromOption) request.from = captureFrom;
    if (*captureToOption) request.to = captureTo;
    request.progress = StderrIsTerminal();
    if (std::string error = CheckCaptureRequest(request, reading.state); !error.empty())
      return Fail(kBadArguments, error);
    CatchInterrupt();
    PrinterLink link;
    if (!OpenLink(link, common)) return PortFailure(common);
    return RunCapture(link, request, reading.state);
  }

  // The readings: what the printer is not needed for is checked first.
  struct Reading {
    CLI::App* sub;
    int command;
    const std::string* type;
    ExitCode (*run)(PrinterLink&, const std::string&, const ReadingOptions&);
  };
  const Reading readings[] = {
      {totals, 27, &totalsType, RunTotals},
      {status, 28, &statusType, RunStatus},
      {tables, 29, &tablesType, RunTables},
  };
  for (const Reading& r : readings) {
    if (!*r.sub) continue;
    if (std::string error = CheckReadingType(r.command, *r.type, reading.state); !error.empty())
      return Fail(kBadArguments, error);
    PrinterLink link;
    if (!OpenLink(link, common)) return PortFailure(common);
    return r.run(link, *r.type, reading);
  }
  if (*reduction) {
    if (std::string error = CheckReductionRange(from, to); !error.empty())
      return Fail(kBadArguments, error);
    PrinterLink link;
    if (!OpenLink(link, common)) return PortFailure(common);
    return RunReduction(link, from, to, reading);
  }
  return kBadArguments;
}

}  // namespace
}  // namespace talpex::cli

int main(int argc, char** argv) {
  // A file-size limit (ulimit -f) fails a write with its reason instead of
  // ending the program with no word: the capture keeps its whole lines.
  talpex::FailWritesPastSizeLimit();
  const int code = talpex::cli::Run(argc, argv);
  if (code == talpex::cli::kNoAnswer) talpex::cli::SpeedHint();
  return code;
}
