// A word on the command line where a subcommand should be that names none:
// the message says the word and, when one is near, the subcommand meant.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace talpex::cli {

// After a failed parse of `app`: the message for a word that named no
// subcommand; empty when the command line's fault is another.
std::string UnknownSubcommand(const CLI::App& app);

}  // namespace talpex::cli
