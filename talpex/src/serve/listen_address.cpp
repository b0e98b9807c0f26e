/*
 * Splits a --listen text into host and port, checking a bracketed host with Asio as IPv6, and
 * tells whether a host is loopback; error is set only on failure.
 */
#include "listen_address.h"

#include <boost/asio/ip/address.hpp>
#include <charconv>

namespace talpex::serve {

std::optional<ListenAddress> ParseListen(std::string_view text, std::string& error) {
  ListenAddress a;
  std::string_view port;
  if (text.starts_with('[')) {
    const std::size_t close = text.find(']');
    // The bracket must be followed by a colon, so "[::1]" and "[::1]x" are refused; "[::1]:"
    // passes here but fails at the port.
    if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':') {
      error = "\"" + std::string(text) + "\" is not ADDRESS:PORT (an IPv6 address as [::1]:8470)";
      return std::nullopt;
    }
    a.host = std::string(text.substr(1, close - 1));
    port = text.substr(close + 2);
    boost::system::error_code ec;
    boost::asio::ip::make_address_v6(a.host, ec);
    if (ec) {
      error = "\"" + a.host + "\" is not an IPv6 address";
      return std::nullopt;
    }
  } else {
    const std::size_t colon = text.rfind(':');
    // Unbracketed text splits at its last colon and refuses any earlier one, so "::1:8470" needs
    // brackets; an empty host such as ":8470" is refused too.
    if (colon == std::string_view::npos || colon == 0 ||
        text.substr(0, colon).find(':') != std::string_view::npos) {
      error = "\"" + std::string(text) + "\" is not ADDRESS:PORT (an IPv6 address as [::1]:8470)";
      return std::nullopt;
    }
    a.host = std::string(text.substr(0, colon));
    port = text.substr(colon + 1);
  }
  // The whole port text must parse: "84x" stops early and fails, while "-1" parses but falls
  // outside 0 to 65535.
  const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), a.port);
  if (ec != std::errc() || end != port.data() + port.size() || a.port < 0 || a.port > 65535) {
    error = "\"" + std::string(port) + "\" is not a port number (0 to 65535)";
    return std::nullopt;
  }
  return a;
}

bool IsLoopback(std::string_view host) {
  if (host == "localhost") return true;
  boost::system::error_code ec;
  const boost::asio::ip::address address = boost::asio::ip::make_address(std::string(host), ec);
  return !ec && address.is_loopback();
}

}  // namespace talpex::serve
