// talpex capture: a media capture into a file, as the console's capture page
// runs it.
#include <memory>
#include <string>

#include "capture_job.h"
#include "subcommands.h"
#include "terminal.h"

namespace talpex::cli {

Subcommand AddCapture(CLI::App& app, const CommonOptions& common) {
  // Options lives in a shared_ptr because the run lambda outlives this function and reads the
  // parsed values later.
  struct Options {
    CaptureRequest request;
    std::string from;
    std::string to;
    // The option pointers let the run tell whether --from or --to appeared at all, so request.from
    // and request.to are overwritten only when they did.
    CLI::Option* fromOption = nullptr;
    CLI::Option* toOption = nullptr;
  };
  auto options = std::make_shared<Options>();
  CLI::App* capture = app.add_subcommand(
      "capture",
      "Media capture into a file, as the console's capture page: 1 X reading, 2 fiscal memory by "
      "reduction, 3 fiscal memory by date, 4 detail tape by COO, 5 detail tape by date");
  // CLI11's Range check refuses any mode outside 1 to 5, e.g. 6, before the run starts.
  capture->add_option("MODE", options->request.mode, "1 to 5")->required()->check(CLI::Range(1, 5));
  options->fromOption =
      capture->add_option("--from", options->from,
                          "first of the range: a reduction counter, a COO or a date dd/mm/yy "
                          "(default: the page's, 0000, 000001 or today)");
  options->toOption =
      capture->add_option("--to", options->to, "last of the range (default 9999, 999999 or today)");
  capture->add_flag("--simplified", options->request.simplified,
                    "the simplified reading (modes 2 and 3)");
  capture->add_option("-o,--output", options->request.output,
                      "the file to write, - for standard output (default: the day's capture "
                      "file, \"ddm2yyyy.VLT\" as the console names it, in the current folder)");
  capture->footer(
      Footer("  talpex capture 4 --from 1 --to 20 -o tape.txt\n"
             "Ctrl-C stops the capture: the printer is told to stop its reading, every block\n"
             "received stays in the file, and talpex ends with code 130."));
  // common is captured by reference, so the CommonOptions passed in must outlive both parsing and
  // the run.
  return {capture, [options, &common] {
            CaptureRequest request = options->request;
            if (*options->fromOption) request.from = options->from;
            if (*options->toOption) request.to = options->to;
            request.progress = StderrIsTerminal();
            const ConsoleState state = common.State();
            // The option names are passed so that an error about the range names --from or --to.
            if (std::string error = CheckCaptureRequest(request, state, {"--from", "--to"});
                !error.empty())
              return Fail(kBadArguments, error);
            // The request is fully checked before the interrupt is caught and the port opened, so
            // a bad range never reaches the printer.
            CatchInterrupt();
            PrinterLink link;
            if (!OpenLink(link, common)) return PortFailure(common);
            return RunCapture(link, request, state);
          }};
}

}  // namespace talpex::cli
