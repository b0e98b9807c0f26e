// The log of exchanges: one line for each step on the line, secrets masked.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>

#include "emulator_fixture.h"

namespace velto::emu::test {
namespace {

TEST_F(EmulatorTest, LogsEachStepAndNeverThePassword) {
  // The emulator's thread may still log (the host hanging up) after this
  // body has returned, so the log it writes to lives as long as the emulator.
  struct Log {
    std::mutex mutex;
    std::string text;
  };
  const auto shared = std::make_shared<Log>();
  auto options = Fast();
  options.log = [shared](std::string_view line) {
    std::lock_guard lock(shared->mutex);
    shared->text.append(line).push_back('\n');
  };
  script->answer = [](std::string_view) { return std::string(".+0000}"); };
  StartEmulator(options);
  auto host = Connect();
  // Command 34 on the QX line: registrations, currency, a 40-byte password.
  const std::string command = "\x1b.34" + std::string(22, '1') + std::string(21, '2') +
                              std::string(16, '3') + "R$  " + "SEGREDO" + std::string(33, ' ') +
                              "}";
  EXPECT_EQ(Exchange(*host, command), ".+0000}");
  EXPECT_TRUE(StatsReach([](const auto& s) { return s.repliesAcked == 1; }));
  // The printer gets the password; the log does not.
  EXPECT_EQ(script->Commands(), std::vector<std::string>{command});
  std::lock_guard lock(shared->mutex);
  const std::string& log = shared->text;
  EXPECT_EQ(log.find("SEGREDO"), std::string::npos) << log;
  EXPECT_NE(log.find("R$  ****"), std::string::npos) << log;
  for (const char* step :
       {"line open: ", "host: frame \"<1B>.34", "emulator: ACK", "emulator: reply", "host: ACK"}) {
    EXPECT_NE(log.find(step), std::string::npos) << step << "\n" << log;
  }
}

}  // namespace
}  // namespace velto::emu::test
