/*
 * Tests ParseCommandLine and HelpText. They check the defaults with no arguments, that each option
 * lands in its emulator, printer or top-level field, and that bad input gives an error. They also
 * check the exact error text at each numeric bound and that the help mentions each option. Errors
 * come back as text in CommandLine.error, which is empty on success, rather than as exceptions.
 */
#include "link/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace velto::emu {
namespace {

// Lets each test pass a braced list of arguments.
CommandLine Parse(std::vector<std::string_view> args) {
  return ParseCommandLine(args);
}

TEST(CommandLineTest, DefaultsFitTheConsole) {
  // With no arguments there is no error, and the options keep their own defaults: 9600 baud,
  // pacing on, all fault counts zero, no state path and not verbose.
  const auto line = Parse({});
  ASSERT_EQ(line.error, "");
  EXPECT_EQ(line.options.emulator.baud, 9600);
  EXPECT_TRUE(line.options.emulator.pace);
  EXPECT_EQ(line.options.emulator.faults, Faults{});
  EXPECT_TRUE(line.options.printer.statePath.empty());
  EXPECT_FALSE(line.options.verbose);
}

TEST(CommandLineTest, ReadsEveryOption) {
  // Both option forms are used: a value in the next argument ("--link /tmp/COM1") and one joined
  // with "=" ("--baud=38400").
  const auto line = Parse({"--link",
                           "/tmp/COM1",
                           "--line",
                           "kova",
                           "--no-qx",
                           "--baud=38400",
                           "--no-pace",
                           "--state",
                           "s.db",
                           "--paper",
                           "p.txt",
                           "--fresh",
                           "--nak-every",
                           "3",
                           "--swallow-every",
                           "4",
                           "--bad-check-every",
                           "5",
                           "--delay",
                           "250",
                           "--drop-after",
                           "6",
                           "--noise",
                           "7",
                           "--stream-after",
                           "8",
                           "--ack-timeout",
                           "900",
                           "--attempts",
                           "2",
                           "--verbose",
                           "--stats"});
  ASSERT_EQ(line.error, "");
  const auto& o = line.options;
  EXPECT_EQ(o.emulator.linkPath, "/tmp/COM1");
  EXPECT_EQ(o.printer.line, ModelLine::Kova);
  EXPECT_FALSE(o.printer.qx);
  EXPECT_EQ(o.emulator.baud, 38400);
  EXPECT_FALSE(o.emulator.pace);
  EXPECT_EQ(o.printer.statePath, "s.db");
  EXPECT_EQ(o.printer.paperPath, "p.txt");
  EXPECT_TRUE(o.printer.freshState);
  // Each fault option fills one Faults field; the defaulted operator== compares all seven at once.
  EXPECT_EQ(o.emulator.faults, (Faults{.nakEvery = 3,
                                       .swallowEvery = 4,
                                       .badCheckEvery = 5,
                                       .replyDelayMs = 250,
                                       .dropAfter = 6,
                                       .noiseBytes = 7,
                                       .streamAfter = 8}));
  EXPECT_EQ(o.emulator.ackTimeout, std::chrono::milliseconds(900));
  EXPECT_EQ(o.emulator.replyAttempts, 2u);
  EXPECT_TRUE(o.verbose);
  EXPECT_TRUE(o.stats);
}

TEST(CommandLineTest, RefusesWhatItCannotUse) {
  // Each case must be refused. They cover a speed the command line does not take, text where a
  // number or a line name belongs, a negative count, a value with a unit, an option missing its
  // value, zero attempts, an unknown option, a flag given a value, and --link together with
  // --device.
  const std::vector<std::vector<std::string_view>> bad = {
      {"--baud", "4800"},  {"--baud", "fast"},
      {"--line", "other"}, {"--nak-every", "-1"},
      {"--delay", "1s"},   {"--link"},
      {"--attempts", "0"}, {"--bogus"},
      {"--verbose=yes"},   {"--link", "a", "--device", "/dev/ttyS0"},
  };
  for (const auto& args : bad) {
    // The first argument names the failing case.
    EXPECT_NE(Parse(args).error, "") << args.front();
  }
}

TEST(CommandLineTest, BoundsEveryNumberToWhatMakesSense) {
  const struct {
    std::vector<std::string_view> args;
    // An empty error means the case must be accepted.
    std::string error;  // empty: accepted
  } cases[] = {
      {{"--noise", "4096"}, ""},
      {{"--noise", "4097"}, "--noise wants a whole number from 0 to 4096, not \"4097\""},
      {{"--noise", "4294967295"},
       "--noise wants a whole number from 0 to 4096, not \"4294967295\""},
      {{"--noise", "4294967296"},
       "--noise wants a whole number from 0 to 4096, not \"4294967296\""},
      {{"--delay", "60000"}, ""},
      {{"--delay", "60001"}, "--delay wants a whole number from 0 to 60000, not \"60001\""},
      {{"--ack-timeout", "0"},
       "--ack-timeout wants a whole number from 1 to 60000 (milliseconds), not \"0\""},
      {{"--ack-timeout", "600000"},
       "--ack-timeout wants a whole number from 1 to 60000 (milliseconds), not \"600000\""},
      {{"--attempts", "101"}, "--attempts wants a whole number from 1 to 100, not \"101\""},
      {{"--nak-every", "1000000"}, ""},
      {{"--drop-after", "1000001"},
       "--drop-after wants a whole number from 0 to 1000000, not \"1000001\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Parse(c.args).error, c.error) << c.args.front() << " " << c.args.back();
  }
}

TEST(CommandLineTest, HelpNamesEveryOption) {
  const std::string help = HelpText();
  for (const char* option : {"--link",          "--device",
                             "--line",          "--qx",
                             "--no-qx",         "--baud",
                             "--pace",          "--no-pace",
                             "--state",         "--paper",
                             "--fresh",         "--nak-every",
                             "--swallow-every", "--bad-check-every",
                             "--delay",         "--drop-after",
                             "--noise",         "--stream-after",
                             "--ack-timeout",   "--attempts",
                             "--verbose",       "--help"}) {
    // This is a substring search, so it only checks that the option's name appears somewhere in
    // the help.
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace velto::emu
