// The service's HTTP API without the HTTP: a request as its method, path,
// query, body and the few headers that matter, and the answer to it. Routes,
// the checks of every request and the JSON of every answer live here; the
// server (http_server.cpp) only carries them.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "captures.h"
#include "events.h"
#include "journal.h"
#include "journaled_line.h"
#include "line_owner.h"

namespace talpex::serve {

struct ApiRequest {
  std::string method;  // "GET", "POST" ...
  std::string path;    // "/v1/commands", without the query
  std::map<std::string, std::string> query;
  std::string body;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string client;                          // the client's address
};

struct ApiResponse {
  int status = 200;
  std::string contentType = "application/json";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  std::filesystem::path file;        // when set, the body is this file's content
  std::shared_ptr<Watcher> watcher;  // when set, the body is this event stream
  std::function<void()> closed;      // told when the stream has ended
};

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
