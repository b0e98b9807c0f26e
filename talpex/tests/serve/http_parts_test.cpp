// The plain parts of the service's HTTP: a request's target as the API
// takes it, and who makes room when connections run short.
#include <gtest/gtest.h>

#include "connection_table.h"
#include "http_target.h"

namespace talpex::serve {
namespace {

TEST(HttpTarget, PathsAndQueriesDecoded) {
  using Query = std::map<std::string, std::string>;
  const struct {
    const char* target;
    const char* path;  // nullptr: refused
    Query query;
  } cases[] = {
      {"/v1/health", "/v1/health", {}},
      {"/v1/journal?since=3&limit=10", "/v1/journal", {{"since", "3"}, {"limit", "10"}}},
      {"/v1/readings/totals?type=%41", "/v1/readings/totals", {{"type", "A"}}},
      {"/v1/x?a=1&a=2&&b", "/v1/x", {{"a", "2"}, {"b", ""}}},
      {"/v1/x?text=a+b%2Bc", "/v1/x", {{"text", "a b+c"}}},
      {"/v1/captures/%33", "/v1/captures/3", {}},
      {"/v1/a+b", "/v1/a+b", {}},
      {"/v1/x%", nullptr, {}},
      {"/v1/x%4", nullptr, {}},
      {"/v1/x?y=%zz", nullptr, {}},
      {"v1/health", nullptr, {}},
      {"http://host/v1/health", nullptr, {}},
      {"*", nullptr, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    const std::optional<Target> t = ParseTarget(c.target);
    ASSERT_EQ(t.has_value(), c.path != nullptr);
    if (!t) continue;
    EXPECT_EQ(t->path, c.path);
    EXPECT_EQ(t->query, c.query);
  }
}

// Steps on one table with limits of 4 in all and 2 an address: what each
// admission closes, and whether it is let in.
TEST(ConnectionTable, IdleConnectionsMakeRoomAndBusyOnesNever) {
  ConnectionTable table({.most = 4, .mostPerAddress = 2});
  const std::string a = "10.0.0.1", b = "10.0.0.2", c = "10.0.0.3";
  struct Step {
    const char* what;
    std::function<void()> before;
    std::uint64_t id;
    std::string address;
    bool admitted;
    std::vector<std::uint64_t> closed;
  };
  const Step steps[] = {
      {"a's first", {}, 1, a, true, {}},
      {"a's second", {}, 2, a, true, {}},
      {"a's third, both busy: refused", {}, 3, a, false, {}},
      {"a's third, 2 idle since before 1",
       [&] { table.SetIdle(2, a, true), table.SetIdle(1, a, true); },
       4,
       a,
       true,
       {2}},
      {"b's first", {}, 5, b, true, {}},
      {"b's second", {}, 6, b, true, {}},
      {"c's first, all full: a's idle 1 makes room", {}, 7, c, true, {1}},
      {"c's second, all full and busy: refused", {}, 8, c, false, {}},
      {"c's second, b's 6 idle", [&] { table.SetIdle(6, b, true); }, 9, c, true, {6}},
      {"a's 4 gone, b's third", [&] { table.Gone(4); }, 10, b, true, {}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.before) s.before();
    const ConnectionTable::Admission admission = table.Admit(s.id, s.address);
    EXPECT_EQ(admission.admitted, s.admitted) << admission.why;
    EXPECT_EQ(admission.close, s.closed);
    if (!s.admitted) {
      EXPECT_NE(admission.why.find("too many connections"), std::string::npos);
    }
  }
  EXPECT_EQ(table.size(), 4u);
  // One closed to make room that turns out busy is counted again.
  table.SetIdle(6, b, false);
  EXPECT_EQ(table.size(), 5u);
  table.Gone(6);
  EXPECT_EQ(table.size(), 4u);
}

}  // namespace
}  // namespace talpex::serve
