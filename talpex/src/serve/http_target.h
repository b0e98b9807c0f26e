// A request's target ("/v1/journal?since=3&limit=10") as the API takes it:
// the path and the query's parameters, percent-decoded.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace talpex::serve {

struct Target {
  std::string path;
  std::map<std::string, std::string> query;  // a name given twice: the last value
};

// The target of a request line; nothing when it is not a path (it must
// begin with "/") or holds a broken percent escape.
std::optional<Target> ParseTarget(std::string_view target);

}  // namespace talpex::serve
