/*
 * Decides whether a service request gets through. Headers are looked up by lower-case name. An
 * Origin outside the allowed list is refused first, then a browser preflight from an allowed
 * origin is answered. Without a token, the Host header must name a loopback host; with one, the
 * Authorization header must carry it as a bearer token. AddOriginHeaders marks answers to allowed
 * origins, and ReadToken loads the token from its file.
 */
#include "access.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "api.h"
#include "listen_address.h"

namespace talpex::serve {

namespace {

std::string Header(const ApiRequest& request, const std::string& name) {
  const auto it = request.headers.find(name);
  return it == request.headers.end() ? std::string() : it->second;
}

// Equal texts, in a time that does not tell how much of them matched.
bool SameSecret(const std::string& a, const std::string& b) {
  // A length mismatch sets differ at the start, and the loop runs over the longer length with zero
  // padding, so the time depends on the lengths only, not on where the texts first differ.
  unsigned char differ = a.size() == b.size() ? 0 : 1;
  const std::size_t n = std::max(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    differ = static_cast<unsigned char>(differ | (x ^ y));
  }
  return differ == 0;
}

// The host of a Host header: "localhost:8470" -> "localhost", "[::1]:8470" -> "::1".
std::string HostOf(const std::string& header) {
  // A bracketed IPv6 host; without the closing bracket the header is returned whole.
  if (header.starts_with('[')) {
    const std::size_t close = header.find(']');
    return close == std::string::npos ? header : header.substr(1, close - 1);
  }
  // With no colon, find gives npos and the whole header is kept.
  return header.substr(0, header.find(':'));
}

bool OriginLetIn(const AccessPolicy& policy, const std::string& origin) {
  return std::find(policy.origins.begin(), policy.origins.end(), origin) != policy.origins.end();
}

}  // namespace

std::optional<ApiResponse> TurnedAway(const AccessPolicy& policy, const ApiRequest& request) {
  const std::string origin = Header(request, "origin");
  // A request without Origin, not sent by a browser page, skips this check.
  if (!origin.empty() && !OriginLetIn(policy, origin))
    return ErrorResponse(403, "web pages of " + origin +
                                  " are not let in (the service's --allow-origin names those "
                                  "that are)");
  // Browsers send the preflight without the Authorization header, so it is answered before the
  // token check.
  if (request.method == "OPTIONS" && !origin.empty()) {
    // A browser's preflight: what a page may send.
    ApiResponse r;
    r.status = 204;
    r.contentType.clear();
    r.headers.emplace_back("Access-Control-Allow-Methods", "GET, POST, DELETE");
    r.headers.emplace_back("Access-Control-Allow-Headers", "Authorization, Content-Type");
    // A browser may reuse this preflight answer for 600 seconds.
    r.headers.emplace_back("Access-Control-Max-Age", "600");
    return r;
  }
  if (policy.token.empty()) {
    const std::string host = Header(request, "host");
    // An empty Host header passes; any other must name a loopback host.
    if (!host.empty() && !IsLoopback(HostOf(host)))
      return ErrorResponse(403, "the service answers only to names of this machine, not " + host);
    return std::nullopt;
  }
  const std::string authorization = Header(request, "authorization");
  const std::string scheme = "Bearer ";
  // The scheme is compared case-insensitively, so "bearer x" is taken; the rest must equal the
  // token exactly.
  if (authorization.size() < scheme.size() ||
      !std::equal(scheme.begin(), scheme.end(), authorization.begin(),
                  [](char a, char b) { return std::tolower(a) == std::tolower(b); }) ||
      !SameSecret(authorization.substr(scheme.size()), policy.token)) {
    // The message and the WWW-Authenticate error tell a missing header from a wrong token.
    ApiResponse r = ErrorResponse(401, authorization.empty()
                                           ? "a bearer token is needed (Authorization: Bearer ...)"
                                           : "the token is not the service's");
    r.headers.emplace_back("WWW-Authenticate",
                           authorization.empty()
                               ? "Bearer realm=\"talpex\""
                               : "Bearer realm=\"talpex\", error=\"invalid_token\"");
    return r;
  }
  return std::nullopt;
}

void AddOriginHeaders(const AccessPolicy& policy, const ApiRequest& request,
                      ApiResponse& response) {
  const std::string origin = Header(request, "origin");
  // Only an allowed origin is echoed back; Vary keeps caches from reusing the answer for another
  // origin.
  if (origin.empty() || !OriginLetIn(policy, origin)) return;
  response.headers.emplace_back("Access-Control-Allow-Origin", origin);
  response.headers.emplace_back("Vary", "Origin");
}

std::string ReadToken(const std::string& path, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "the token file " + path + " could not be read: " + std::strerror(errno);
    return {};
  }
  std::string token;
  // Only the first line is read.
  std::getline(in, token);
  const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  while (!token.empty() && blank(static_cast<unsigned char>(token.back()))) token.pop_back();
  token.erase(token.begin(), std::find_if_not(token.begin(), token.end(), blank));
  if (token.empty()) error = "the token file " + path + " holds no token";
  return token;
}

}  // namespace talpex::serve
