// The service's HTTP API without the HTTP: routes, the checks of every
// request and the JSON of every answer live here; the server
// (http_server.cpp) only carries them.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "api_types.h"
#include "captures.h"
#include "connection_table.h"
#include "events.h"
#include "idempotency.h"
#include "journal.h"
#include "journaled_line.h"
#include "line_owner.h"
#include "port_keeper.h"

namespace talpex::serve {

// What the service was started with, for the health answer.
struct LineSettings {
  int port = 1;
  int baud = 9600;
  int timeout = 5;
  ConsoleState state;
};

struct ApiParts {
  LineOwner& owner;
  JournaledLine& line;
  PortKeeper& port;
  Captures& captures;
  Journal& journal;
  EventHub& events;
  LineSettings settings;
  // How long a request waits for the line (and for a lost port to return).
  std::chrono::milliseconds wait{10000};
  // How long the answers of requests with an Idempotency-Key are kept.
  std::chrono::seconds keys{24 * 3600};
};

class Api {
 public:
  explicit Api(ApiParts parts) : parts_(std::move(parts)), once_(parts_.journal, parts_.keys) {}
  ApiResponse Handle(const ApiRequest& request);

  // The request may wait for the printer's line (a command, a reading, a
  // capture to start): the server answers it apart from the quick ones.
  static bool WaitsForTheLine(const ApiRequest& request);

  // Where the health learns how many connections are open.
  void CountConnections(std::function<ConnectionCount()> count) { count_ = std::move(count); }

 private:
  ApiResponse Commands(const ApiRequest& request, bool& reached);
  ApiResponse Reading(const ApiRequest& request, const std::string& which);
  ApiResponse StartCapture(const ApiRequest& request, bool& reached);
  ApiResponse Capture(const ApiRequest& request, const std::string& id, bool file);
  ApiResponse Health();
  ApiResponse JournalSince(const ApiRequest& request);
  ApiResponse Events(const ApiRequest& request);
  // What is left of the request's wait.
  std::chrono::milliseconds WaitLeft(const ApiRequest& request) const;

  ApiParts parts_;
  Idempotency once_;
  std::function<ConnectionCount()> count_;
};

}  // namespace talpex::serve
