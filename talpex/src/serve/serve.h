// talpex serve: the printer as a local service. Opens the port once and
// answers the HTTP API until SIGTERM or Ctrl-C, then closes the link.
#pragma once

#include <string>
#include <vector>

#include "exit_codes.h"
#include "page/page_model.h"
#include "printer_link.h"

namespace talpex::serve {

struct ServeOptions {
  std::string listen = "127.0.0.1:8470";
  std::string tokenFile;  // needed to listen anywhere but on loopback
  std::string tlsCert;
  std::string tlsKey;
  std::string journal = "talpex-journal.db";
  bool journalSynced = true;   // each command's entry synced to the disk before it goes out
  std::string captures = ".";  // the folder of the capture files
  int wait = 10;               // seconds a request waits for the printer's line (or port)
  std::vector<std::string> allowOrigins;
  int keepAlive = 60;   // seconds a connection may stay idle between two requests
  int perAddress = 64;  // connections one address may hold
  int keyHours = 24;    // hours the answers of requests with an Idempotency-Key are kept
  int probe = 0;        // seconds of an idle line before a status command (0: none)
};

// Checks what needs neither port nor network; empty when all is well.
std::string CheckServeOptions(const ServeOptions& options);

cli::ExitCode RunServe(const ServeOptions& options, const cli::LinkOptions& link,
                       const ConsoleState& state);

}  // namespace talpex::serve
