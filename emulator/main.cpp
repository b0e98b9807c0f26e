// velto-emu: a Velto fiscal printer on a pseudo-terminal or a serial device.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "link/command_line.h"
#include "link/emulator.h"
#include "printer/printer.h"

namespace {

void LogLine(std::string_view text) {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&t, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%H:%M:%S", &local);
  std::fprintf(stderr, "%s.%03d %.*s\n", stamp, static_cast<int>(ms), static_cast<int>(text.size()),
               text.data());
}

}  // namespace

int main(int argc, char** argv) {
  using namespace velto::emu;
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  CommandLine line = ParseCommandLine(args);
  if (!line.error.empty()) {
    std::cerr << "velto-emu: " << line.error << "\n(velto-emu --help lists the options)\n";
    return 2;
  }
  ProgramOptions& options = line.options;
  if (options.help) {
    std::cout << HelpText();
    return 0;
  }

  // The signals that end the program are taken by this thread alone, in
  // sigwait; the emulator's thread inherits the mask.
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGINT);
  sigaddset(&ending, SIGTERM);
  sigaddset(&ending, SIGHUP);
  // With --stats, SIGUSR1 asks for the statistics.
  if (options.stats) sigaddset(&ending, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);
  // A reader of standard output that has gone away must not end the program.
  signal(SIGPIPE, SIG_IGN);

  if (options.verbose) options.emulator.log = LogLine;
  std::string printed;
  options.emulator.serving = [&printed](const std::string& path) {
    if (path == printed) return;
    printed = path;
    std::cout << path << std::endl;
  };

  try {
    Emulator emulator(MakePrinter(options.printer), options.emulator);
    emulator.Start();
    int signal = 0;
    for (;;) {
      sigwait(&ending, &signal);
      if (signal != SIGUSR1) break;
      std::cout << StatsLine(emulator.Stats()) << std::endl;
    }
    if (options.verbose) LogLine("ending on signal " + std::to_string(signal));
    emulator.Stop();
    if (options.stats) std::cout << StatsLine(emulator.Stats()) << std::endl;
  } catch (const std::exception& e) {
    std::cerr << "velto-emu: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
