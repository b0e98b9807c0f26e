// talpex's subcommands, each declared on the program's command line by a
// function of its own: its options and help, and what it runs once parsed.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>

#include "common_options.h"
#include "exit_codes.h"

namespace talpex::cli {

struct Subcommand {
  CLI::App* app;                  // its part of the command line
  std::function<ExitCode()> run;  // runs it, once the command line is parsed
};

// The common options are read only when the subcommand runs.
Subcommand AddSend(CLI::App& app, const CommonOptions& common);
Subcommand AddTotals(CLI::App& app, const CommonOptions& common);
Subcommand AddStatus(CLI::App& app, const CommonOptions& common);
Subcommand AddTables(CLI::App& app, const CommonOptions& common);
Subcommand AddReduction(CLI::App& app, const CommonOptions& common);
Subcommand AddCapture(CLI::App& app, const CommonOptions& common);
Subcommand AddDiscover(CLI::App& app, const CommonOptions& common);
#ifdef TALPEX_SERVE
Subcommand AddServe(CLI::App& app, const CommonOptions& common);
#endif

}  // namespace talpex::cli
