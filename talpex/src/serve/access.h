// Who is let in: a bearer token when the service has one, and no web page of
// another origin (a page a browser shows could otherwise send commands to
// the printer on this machine) unless named with --allow-origin. Without a
// token, the service listens on loopback only, and a request must name a
// loopback host, so a name that a page rebinds to 127.0.0.1 gets nothing.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "api_messages.h"

namespace talpex::serve {

struct AccessPolicy {
  std::string token;                 // empty: none asked for
  std::vector<std::string> origins;  // web origins let in ("http://pdv.local:8080")
};

// The answer that turns the request away; nothing when it is let in.
// Preflight requests (OPTIONS) of an origin let in are answered here too.
std::optional<ApiResponse> TurnedAway(const AccessPolicy& policy, const ApiRequest& request);

// The headers an answer to a request from a web origin let in carries.
void AddOriginHeaders(const AccessPolicy& policy, const ApiRequest& request, ApiResponse& response);

// The token of a token file: its first line, without surrounding blanks.
// Empty, and why in error, when the file cannot be read or holds none.
std::string ReadToken(const std::string& path, std::string& error);

}  // namespace talpex::serve
