// COM ports named by URL: what is a port on the network, what is a device
// path, and what is a malformed address.
#include "port_url.h"

#include <gtest/gtest.h>

namespace cabrix {
namespace {

// The scheme matches in any case, and a trailing slash is allowed. Brackets around an IPv6 host
// are removed, while `text` keeps the name as given.
TEST(PortUrl, ReadsHostAndPortOfBothKinds) {
  struct Case {
    const char* name;
    PortUrl::Kind kind;
    const char* host;
    std::uint16_t port;
  };
  const Case cases[] = {
      {"rfc2217://127.0.0.1:7000", PortUrl::Kind::Rfc2217, "127.0.0.1", 7000},
      {"RFC2217://caixa-3.loja.example:2217/", PortUrl::Kind::Rfc2217, "caixa-3.loja.example",
       2217},
      {"socket://[::1]:65535", PortUrl::Kind::Socket, "::1", 65535},
      {"socket://[fe80::1:2]:1", PortUrl::Kind::Socket, "fe80::1:2", 1},
      {"socket://printer:9100", PortUrl::Kind::Socket, "printer", 9100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto url = ParsePortUrl(c.name);
    ASSERT_TRUE(url.has_value());
    EXPECT_TRUE(IsPortUrl(c.name));
    EXPECT_EQ(url->kind, c.kind);
    EXPECT_EQ(url->host, c.host);
    EXPECT_EQ(url->port, c.port);
    EXPECT_EQ(url->text, c.name);
  }
}

TEST(PortUrl, TellsMalformedAddressesFromDevicePaths) {
  // Each name starts with a known scheme, so IsPortUrl accepts it while parsing fails. Such a name
  // is never taken as a device path. The rejected forms include ports 0 and 65536, IPv6 without
  // brackets, spaces, a path or query, and ';'.
  for (const char* name :
       {"rfc2217://", "rfc2217://host", "rfc2217://host:", "rfc2217://:7000", "rfc2217://host:0",
        "rfc2217://host:65536", "rfc2217://host:70x", "socket://::1:7000", "socket://[::1]7000",
        "socket://[::1:7000", "socket://[]:7000", "rfc2217://ho st:7000", "rfc2217://h:7000/x",
        "rfc2217://h:7000?ign_set_control", "socket://h;rm:1"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(IsPortUrl(name));
    EXPECT_FALSE(ParsePortUrl(name).has_value());
  }
  // No known scheme at the start, and the name is taken as a device path. A scheme later in the
  // path, another scheme, or an empty name all count.
  for (const char* name : {"/dev/ttyS0", "/tmp/rfc2217://x:1", "tcp://host:1", ""}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(IsPortUrl(name));
  }
}

TEST(PortUrl, FailureTextsNameTheAddressAndTheReason) {
  // A host name of 5,000 characters is shortened; the system's reason stays whole.
  const std::string longest = "socket://" + std::string(5000, 'h') + ":4001";
  // The 5,000-character host is cut so the text stays under 200 characters. The ending, with the
  // port and the system's reason, is kept.
  const std::string text = NetworkFailureText(longest, NetFailure::Resolve, "Name unknown");
  EXPECT_LT(text.size(), 200u);
  EXPECT_TRUE(text.ends_with(":4001: nome do servidor não encontrado (Name unknown)")) << text;
  EXPECT_EQ(NetworkFailureText("rfc2217://h:1", NetFailure::Connect, "Connection refused"),
            "ERRO DE REDE - porta rfc2217://h:1: sem conexão com o servidor (Connection refused)");
  // With an empty reason, no parenthesis is added.
  EXPECT_EQ(NetworkFailureText("socket://x", NetFailure::BadAddress, ""),
            "ERRO DE REDE - porta socket://x: endereço de porta inválido");
}

}  // namespace
}  // namespace cabrix
