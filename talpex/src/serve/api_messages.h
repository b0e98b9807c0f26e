// A request to the service's HTTP API without the HTTP (its method, path,
// query, body and the few headers that matter) and the answer to it: what
// the server carries between the network and the API, and what the access
// checks read and answer.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace talpex::serve {

class Watcher;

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
  std::shared_ptr<Watcher> watcher;  // when set, the body is this event stream (events.h)
  std::function<void()> closed;      // told when the stream has ended
};

}  // namespace talpex::serve
