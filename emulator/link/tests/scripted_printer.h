// A stand-in printer for the link's tests: it keeps every command it is
// given and answers with what the test scripts.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "printer/printer.h"

namespace velto::emu::test {

struct PrinterScript {
  std::mutex mutex;
  std::vector<std::string> commands;
  // The default answer: the speed probe gets "*34" back, a command ".+"
  // with its text (ESC left out).
  std::function<std::string(std::string_view)> answer = [](std::string_view command) {
    if (command.starts_with("*34")) return std::string("*34 VELTO");
    if (!command.empty() && command.front() == '\x1b') command.remove_prefix(1);
    return ".+" + std::string(command);
  };

  std::vector<std::string> Commands() {
    std::lock_guard lock(mutex);
    return commands;
  }
};

class ScriptedPrinter : public Printer {
 public:
  explicit ScriptedPrinter(std::shared_ptr<PrinterScript> script) : script_(std::move(script)) {}
  std::string Execute(std::string_view command) override {
    std::lock_guard lock(script_->mutex);
    script_->commands.emplace_back(command);
    return script_->answer(command);
  }

 private:
  std::shared_ptr<PrinterScript> script_;
};

}  // namespace velto::emu::test
