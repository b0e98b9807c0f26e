// Where the service listens, as --listen gives it: "127.0.0.1:8470",
// "[::1]:8470", "0.0.0.0:8470", "localhost:8470".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace talpex::serve {

struct ListenAddress {
  std::string host;  // without the brackets of an IPv6 address
  int port = 0;
};

// The address of a text; empty, and why in error, when it is not one.
std::optional<ListenAddress> ParseListen(std::string_view text, std::string& error);

// Only this machine can reach the host: 127.0.0.0/8, ::1 or "localhost".
bool IsLoopback(std::string_view host);

}  // namespace talpex::serve
