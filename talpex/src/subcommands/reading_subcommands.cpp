// talpex totals, status, tables and reduction: the readings, decoded as the
// console shows them or as one JSON object.
#include <memory>
#include <string>

#include "readings.h"
#include "subcommands.h"

namespace talpex::cli {

namespace {

// A reading of one type (ESC.27, ESC.28, ESC.29), and its help.
struct TypeReading {
  // The subcommand's name on the command line.
  const char* name;
  const char* description;
  const char* typeName;
  const char* typeHelp;
  const char* type;  // the default type; null: none (and none shown)
  const char* jsonHelp;
  const char* example;
  // The ESC command number, which CheckReadingType judges the type against.
  int command;
  // Runs the reading on an opened link with the type as given and the output options.
  ExitCode (*run)(PrinterLink&, const std::string&, const ReadingOptions&);
};

Subcommand AddTypeReading(CLI::App& app, const CommonOptions& common, const TypeReading& r) {
  struct Options {
    std::string type;
    bool json = false;
  };
  // CLI11 writes into options->type and options->json after this function returns, and the run
  // closure reads them later; the shared pointer keeps that storage alive for both.
  auto options = std::make_shared<Options>();
  CLI::App* sub = app.add_subcommand(r.name, r.description);
  CLI::Option* type = sub->add_option(r.typeName, options->type, r.typeHelp);
  // Only with a default is the type filled in beforehand, so that the help shows it; status has
  // none, and its type stays empty unless one is given.
  if (r.type) {
    options->type = r.type;
    type->capture_default_str();
  }
  sub->add_flag("--json", options->json, r.jsonHelp);
  sub->footer(Footer(r.example));
  // What the printer is not needed for is checked first.
  return {sub, [options, &common, r] {
            // The state is taken when the subcommand runs, so that common options given after its
            // name count.
            const ConsoleState state = common.State();
            // An empty message means the type is acceptable for this command and state; any other
            // message ends the run before the port is opened.
            if (std::string error = CheckReadingType(r.command, options->type, state);
                !error.empty())
              return Fail(kBadArguments, error);
            PrinterLink link;
            if (!OpenLink(link, common)) return PortFailure(common);
            // The reading's options combine the subcommand's --json, the common --raw and the
            // console state.
            return r.run(link, options->type, {options->json, common.raw, state});
          }};
}

}  // namespace

Subcommand AddTotals(CLI::App& app, const CommonOptions& common) {
  // Totals is ESC 27 with type 1 by default.
  return AddTypeReading(app, common,
                        {"totals", "Totals reading (ESC.27), decoded as the console shows it",
                         "TYPE", "1 to 9, A to M (H to M only with --qx)", "1",
                         "one JSON object: labels as keys, values as sent",
                         "  talpex totals 1 --json", 27, RunTotals});
}

Subcommand AddStatus(CLI::App& app, const CommonOptions& common) {
  // Status has no default type, so with none given it runs with an empty type.
  return AddTypeReading(app, common,
                        {"status", "Transaction status (ESC.28), decoded as the console shows it",
                         "TYPE", "none, or B to F (--line pirel) or W to Z (--line kova)", nullptr,
                         "one JSON object: labels as keys, values as sent, amounts "
                         "also as numbers",
                         "  talpex status\n  talpex status C --json", 28, RunStatus});
}

Subcommand AddTables(CLI::App& app, const CommonOptions& common) {
  return AddTypeReading(
      app, common,
      {"tables", "Table reading (ESC.29), the reply as it came", "N",
       "1 to 9, A to R (M to R only with --qx)", "1",
       "one JSON object with the command and the reply", "  talpex tables 4", 29, RunTables});
}

Subcommand AddReduction(CLI::App& app, const CommonOptions& common) {
  struct Options {
    // With neither option given, the range runs from counter 0000 to 9999.
    std::string from = "0000";
    std::string to = "9999";
    bool json = false;
  };
  auto options = std::make_shared<Options>();
  CLI::App* reduction = app.add_subcommand(
      "reduction", "Reduction data (ESC.59) of a range of reductions or dates, decoded");
  reduction->add_option("--from", options->from, "first reduction counter (CRZ) or date (dd/mm/yy)")
      ->capture_default_str();
  reduction->add_option("--to", options->to, "last reduction counter or date")
      ->capture_default_str();
  reduction->add_flag("--json", options->json, "one JSON object: labels as keys, values as sent");
  reduction->footer(Footer("  talpex reduction --from 0001 --to 0010 --json"));
  return {
      reduction, [options, &common] {
        // The option names are passed so that a range error can name them as typed.
        if (std::string error = CheckReductionRange(options->from, options->to, {"--from", "--to"});
            !error.empty())
          return Fail(kBadArguments, error);
        PrinterLink link;
        if (!OpenLink(link, common)) return PortFailure(common);
        // As with the other readings, --json and --raw are read from the parsed options at run
        // time.
        return RunReduction(link, options->from, options->to,
                            {options->json, common.raw, common.State()});
      }};
}

}  // namespace talpex::cli
