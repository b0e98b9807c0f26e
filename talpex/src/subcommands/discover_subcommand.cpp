// talpex discover: the serial library's baud discovery.
#include <cstdio>

#include "subcommands.h"

namespace talpex::cli {

Subcommand AddDiscover(CLI::App& app, const CommonOptions& common) {
  CLI::App* discover =
      app.add_subcommand("discover", "Finds the printer's line speed and prints it");
  discover->footer(Footer("  talpex discover --port 2"));
  // The common options are captured by reference and read only when the run is called, after the
  // whole command line is parsed.
  return {discover, [&common] {
            // A negative result means the port did not open, zero that no speed got an answer;
            // anything else is the speed found.
            const int baud = DiscoverBaud(common.link.port, common.link.timeout);
            if (baud < 0) return PortFailure(common);
            if (baud == 0) return Fail(kNoAnswer, "the printer answered at no speed");
            // Only the bare number goes to standard output.
            std::printf("%d\n", baud);
            return kDone;
          }};
}

}  // namespace talpex::cli
