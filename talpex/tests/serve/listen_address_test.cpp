// --listen as the service reads it, and which hosts only this machine reaches.
#include "listen_address.h"

#include <gtest/gtest.h>

namespace talpex::serve {
namespace {

TEST(ListenAddress, TextsAndWhatTheyName) {
  const struct {
    const char* text;
    const char* host;  // nullptr: refused
    int port;
    bool loopback;
  } cases[] = {
      {"127.0.0.1:8470", "127.0.0.1", 8470, true},
      {"127.1.2.3:1", "127.1.2.3", 1, true},
      {"[::1]:8470", "::1", 8470, true},
      {"localhost:0", "localhost", 0, true},
      {"0.0.0.0:8470", "0.0.0.0", 8470, false},
      {"[::]:8470", "::", 8470, false},
      {"192.168.0.10:8470", "192.168.0.10", 8470, false},
      {"[::ffff:127.0.0.1]:8470", "::ffff:127.0.0.1", 8470, false},
      {"pdv.local:8470", "pdv.local", 8470, false},
      {"127.0.0.1", nullptr, 0, false},
      {"::1:8470", nullptr, 0, false},
      {"[::1]8470", nullptr, 0, false},
      {"[nope]:8470", nullptr, 0, false},
      {"127.0.0.1:65536", nullptr, 0, false},
      {"127.0.0.1:84x", nullptr, 0, false},
      {":8470", nullptr, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    const std::optional<ListenAddress> a = ParseListen(c.text, error);
    // A refused text must give no address and must leave a reason in error.
    if (c.host == nullptr) {
      EXPECT_FALSE(a);
      EXPECT_FALSE(error.empty());
      continue;
    }
    ASSERT_TRUE(a) << error;
    EXPECT_EQ(a->host, c.host);
    EXPECT_EQ(a->port, c.port);
    // IsLoopback judges the host text alone, apart from the port.
    EXPECT_EQ(IsLoopback(a->host), c.loopback);
  }
}

}  // namespace
}  // namespace talpex::serve
