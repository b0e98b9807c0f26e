#include "serve.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "access.h"
#include "api.h"
#include "captures.h"
#include "events.h"
#include "http_server.h"
#include "journal.h"
#include "journaled_line.h"
#include "line_owner.h"
#include "listen_address.h"
#include "stop_signal.h"

namespace talpex::serve {

namespace {

cli::ExitCode Fail(cli::ExitCode code, const std::string& message) {
  std::fprintf(stderr, "talpex: %s\n", message.c_str());
  return code;
}

}  // namespace

std::string CheckServeOptions(const ServeOptions& options) {
  std::string error;
  const std::optional<ListenAddress> listen = ParseListen(options.listen, error);
  if (!listen) return "--listen " + error;
  if (options.tokenFile.empty() && !IsLoopback(listen->host))
    return "listening on " + options.listen +
           " lets other machines in: give the service a token (--token-file)";
  if (options.tlsCert.empty() != options.tlsKey.empty())
    return "TLS needs both --tls-cert and --tls-key";
  if (!std::filesystem::is_directory(options.captures))
    return "the capture folder " + options.captures + " is not a folder";
  return {};
}

cli::ExitCode RunServe(const ServeOptions& options, const cli::LinkOptions& linkOptions,
                       const ConsoleState& state) {
  if (std::string error = CheckServeOptions(options); !error.empty())
    return Fail(cli::kBadArguments, error);
  std::string error;
  HttpOptions http;
  http.listen = *ParseListen(options.listen, error);
  http.tlsCert = options.tlsCert;
  http.tlsKey = options.tlsKey;
  http.access.origins = options.allowOrigins;
  if (!options.tokenFile.empty()) {
    http.access.token = ReadToken(options.tokenFile, error);
    if (http.access.token.empty()) return Fail(cli::kBadArguments, error);
  }

  std::unique_ptr<Journal> journal;
  try {
    journal = std::make_unique<Journal>(options.journal);
  } catch (const std::runtime_error& e) {
    return Fail(cli::kFileError, e.what());
  }

  // Before the serial library starts its threads.
  HoldStopSignals();
  cli::PrinterLink link;
  if (!link.Open(linkOptions)) {
    const std::string cause = cli::OpenFailure();
    return Fail(cli::kPortNotOpened, "COM" + std::to_string(linkOptions.port) +
                                         " could not be opened" +
                                         (cause.empty() ? "" : ": " + cause));
  }

  EventHub events;
  LineOwner owner;
  JournaledLine line([&link](std::string_view command) { return link.Send(command); }, *journal,
                     events);
  Captures captures(options.captures, owner, line, events, state);
  Api api(ApiParts{owner, line, captures, *journal, events,
                   LineSettings{linkOptions.port, linkOptions.baud, linkOptions.timeout, state},
                   std::chrono::seconds(options.wait)});
  HttpServer server(http, api);
  if (!server.Bind(error)) return Fail(cli::kBadArguments, error);

  const bool v6 = http.listen.host.find(':') != std::string::npos;
  std::printf("talpex: serving %s://%s%s%s:%d/v1 for COM%d\n",
              http.tlsCert.empty() ? "http" : "https", v6 ? "[" : "", http.listen.host.c_str(),
              v6 ? "]" : "", server.port(), linkOptions.port);
  std::fflush(stdout);

  std::thread serving([&server] { server.Serve(); });
  const int signal = WaitForStopSignal();
  // Nobody waits for the line any more, captures stop after their block,
  // requests under way end, then the link closes.
  owner.Close();
  events.Close();
  captures.StopAll();
  server.Stop();
  serving.join();
  std::fprintf(stderr, "talpex: stopped (signal %d)\n", signal);
  return cli::kDone;
}

}  // namespace talpex::serve
