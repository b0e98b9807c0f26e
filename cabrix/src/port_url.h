// COM ports served over the network, named by URL: rfc2217://HOST:PORT (Telnet
// with the COM-PORT option) and socket://HOST:PORT (raw TCP). HOST is an IPv4
// address, an IPv6 address in brackets or a host name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cabrix {

struct PortUrl {
  enum class Kind { Rfc2217, Socket };
  Kind kind = Kind::Rfc2217;
  std::string host;  // without brackets
  std::uint16_t port = 0;
  std::string text;  // the URL as given, for the log
};

// True when the name has one of the two schemes (well formed or not).
bool IsPortUrl(std::string_view name);
// The URL's parts; nothing when it is not a well-formed port URL.
std::optional<PortUrl> ParsePortUrl(std::string_view name);

// What went wrong with a port on the network.
enum class NetFailure {
  BadAddress,     // the URL is not well formed
  Resolve,        // the host name has no address
  Connect,        // no connection: refused, unreachable or no answer in time
  OptionRefused,  // the server refused the COM-PORT option
  NoAnswer,       // the server did not answer a command in time
  Dropped,        // the connection ended while the port was open
};

// The log line for a failure: the address and the system's reason.
std::string NetworkFailureText(std::string_view url, NetFailure what, std::string_view reason);

}  // namespace cabrix
