// talpex: the toolkit's printer commands from the command line, for scripts,
// remote shells and point-of-sale developers. Each subcommand (subcommands/)
// opens the port, does its work through the console's command link and the
// console's own composers, decoders and capture, and ends with one of the
// exit codes of exit_codes.h.
#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "capture/platform.h"
#include "exit_codes.h"
#include "subcommands/common_options.h"
#include "subcommands/subcommands.h"
#include "subcommands/unknown_subcommand.h"

namespace talpex::cli {
namespace {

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

  CommonOptions common;
  AddCommonOptions(app, common);
  const std::vector<Subcommand> subcommands = {
      AddSend(app, common),     AddTotals(app, common),    AddStatus(app, common),
      AddTables(app, common),   AddReduction(app, common), AddCapture(app, common),
      AddDiscover(app, common),
#ifdef TALPEX_SERVE
      AddServe(app, common),
#endif
  };

  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    const std::string unknown = UnknownSubcommand(app);
    return Fail(kBadArguments,
                (unknown.empty() ? std::string(e.what()) : unknown) + " (see talpex --help)");
  }
  for (const Subcommand& s : subcommands) {
    if (*s.app) return s.run();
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
