// A request to the service's API as its method, path, query, body and the
// few headers that matter, and the answer to it: what the HTTP server
// carries between the wire and the API.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "events.h"

namespace talpex::serve {

struct ApiRequest {
  std::string method;  // "GET", "POST" ...
  std::string path;    // "/v1/commands", without the query, decoded
  std::map<std::string, std::string> query;
  std::string body;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string client;                          // the client's address
  // When the request had wholly arrived: its waits count from here.
  std::chrono::steady_clock::time_point arrived = std::chrono::steady_clock::now();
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

// An answer of one JSON object.
ApiResponse JsonResponse(int status, const nlohmann::ordered_json& body);

// An answer of one JSON object with "error": the reason, one line.
ApiResponse ErrorResponse(int status, const std::string& reason);

}  // namespace talpex::serve
