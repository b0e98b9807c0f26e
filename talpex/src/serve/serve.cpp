/*
 * Validates the serve options, then builds the service in dependency order: journal, events, port,
 * line owner, journaled line, captures, API, HTTP server and health probe. It serves on its own
 * thread, and on a stop signal tears the parts down in a fixed order. Each early failure prints
 * one talpex line on standard error and returns its exit code.
 */
#include "serve.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "access.h"
#include "api.h"
#include "captures.h"
#include "events.h"
#include "health_probe.h"
#include "http_server.h"
#include "journal.h"
#include "journaled_line.h"
#include "line_owner.h"
#include "listen_address.h"
#include "platform.h"
#include "port_keeper.h"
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
  // A certificate without a key, or a key without a certificate, is an error; giving neither means
  // plain HTTP.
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
  // CheckServeOptions has already parsed the same text, so the optional holds a value.
  http.listen = *ParseListen(options.listen, error);
  http.tlsCert = options.tlsCert;
  http.tlsKey = options.tlsKey;
  http.access.origins = options.allowOrigins;
  http.keepAlive = std::chrono::seconds(options.keepAlive);
  http.connections.mostPerAddress = static_cast<std::size_t>(options.perAddress);
  // Every connection is an open file; a few dozen more are the service's own.
  constexpr std::size_t kOwnFiles = 64;
  // The connection cap is cut to what the file limit leaves after kOwnFiles: if the system grants
  // only 1024 files, at most 960 connections are allowed.
  http.connections.most = std::min(
      http.connections.most, RaiseOpenFileLimit(http.connections.most + kOwnFiles) - kOwnFiles);
  if (!options.tokenFile.empty()) {
    http.access.token = ReadToken(options.tokenFile, error);
    if (http.access.token.empty()) return Fail(cli::kBadArguments, error);
  }

  std::unique_ptr<Journal> journal;
  try {
    journal = std::make_unique<Journal>(options.journal, options.journalSynced);
  } catch (const std::runtime_error& e) {
    return Fail(cli::kFileError, e.what());
  }
  for (const JournalEntry& e : journal->unknownAtStart())
    std::fprintf(stderr,
                 "talpex: journal entry %lld (%s) was sent when the service ended: outcome "
                 "unknown\n",
                 static_cast<long long>(e.id), e.command.c_str());

  // Before the serial library starts its threads.
  HoldStopSignals();
  EventHub events;
  PortKeeper port(linkOptions, *journal, events);
  // The port is opened before anything listens, so a port that cannot be opened ends the run with
  // kPortNotOpened and no socket is bound.
  if (!port.Open(error)) return Fail(cli::kPortNotOpened, error);

  LineOwner owner;
  JournaledLine line(port, *journal, events);
  Captures captures(options.captures, owner, line, *journal, events, state);
  Api api(ApiParts{owner, line, port, captures, *journal, events,
                   LineSettings{linkOptions.port, linkOptions.baud, linkOptions.timeout, state},
                   std::chrono::seconds(options.wait), std::chrono::hours(options.keyHours)});
  HttpServer server(http, api);
  if (!server.Bind(error)) return Fail(cli::kBadArguments, error);
  api.CountConnections([&server] { return server.Connections(); });
  // Watching starts only after the bind succeeds; on an earlier return, PortKeeper's destructor
  // stops and closes the port.
  port.Watch();
  HealthProbe probe(std::chrono::seconds(options.probe), owner, line, port);

  const bool v6 = http.listen.host.find(':') != std::string::npos;
  std::printf("talpex: serving %s://%s%s%s:%d/v1 for COM%d\n",
              http.tlsCert.empty() ? "http" : "https", v6 ? "[" : "", http.listen.host.c_str(),
              v6 ? "]" : "", server.port(), linkOptions.port);
  std::fflush(stdout);

  std::thread serving([&server] { server.Serve(); });
  // The main thread blocks here until SIGTERM, SIGINT or SIGHUP arrives.
  const int signal = WaitForStopSignal();
  // Nobody waits for the line any more, captures stop after their block,
  // requests under way end and are answered, then the link closes.
  owner.Close();
  events.Close();
  captures.StopAll();
  server.Stop();
  serving.join();
  // The port closes last, after the serving thread has joined, so no request is still using the
  // link.
  port.Stop();
  std::fprintf(stderr, "talpex: stopped (signal %d)\n", signal);
  return cli::kDone;
}

}  // namespace talpex::serve
