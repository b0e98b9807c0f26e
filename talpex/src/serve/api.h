// The service's HTTP API without the HTTP: the answer to each request
// (api_messages.h). Routes, the checks of every request and the JSON of every
// answer live here; the server (http_server.cpp) only carries them.
#pragma once

#include <chrono>
#include <string>
#include <utility>

#include "api_messages.h"
#include "captures.h"
#include "events.h"
#include "journal.h"
#include "journaled_line.h"
#include "line_owner.h"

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
  Captures& captures;
  Journal& journal;
  EventHub& events;
  LineSettings settings;
  // How long a request waits for the line.
  std::chrono::milliseconds wait{10000};
};

class Api {
 public:
  explicit Api(ApiParts parts) : parts_(std::move(parts)) {}
  ApiResponse Handle(const ApiRequest& request);

 private:
  ApiResponse Commands(const ApiRequest& request);
  ApiResponse Reading(const ApiRequest& request, const std::string& which);
  ApiResponse StartCapture(const ApiRequest& request);
  ApiResponse Capture(const ApiRequest& request, const std::string& id, bool file);
  ApiResponse Health();
  ApiResponse JournalSince(const ApiRequest& request);
  ApiResponse Events();

  ApiParts parts_;
};

// An answer of one JSON object with "error": the reason, one line.
ApiResponse ErrorResponse(int status, const std::string& reason);

}  // namespace talpex::serve
