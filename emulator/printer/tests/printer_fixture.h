// A printer under test with a clock the test moves, and the console's way
// of laying out command texts.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "printer/printer.h"

namespace velto::emu::test {

// 5 March 2024, 10:00:00, in civil seconds.
inline constexpr std::int64_t kMarch5 = 1709632800;
inline constexpr std::int64_t kDay = 86400;

inline std::string PadText(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

inline std::string PadDigits(std::string text, std::size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), '0');
  return text;
}

inline std::string Esc(std::string_view body) {
  return "\x1b." + std::string(body) + "}";
}

// The text of a reply from a 1-based position, as the console's decoders
// read it.
inline std::string At(const std::string& reply, std::size_t position, std::size_t length) {
  if (position - 1 >= reply.size()) return {};
  return reply.substr(position - 1, length);
}

class TestPrinter {
 public:
  explicit TestPrinter(ModelLine line = ModelLine::Pirel, bool qx = true,
                       std::string statePath = {}, std::string paperPath = {}, bool fresh = false) {
    PrinterOptions options;
    options.line = line;
    options.qx = qx;
    options.statePath = std::move(statePath);
    options.paperPath = std::move(paperPath);
    options.freshState = fresh;
    options.localClock = [this] { return now; };
    printer = MakePrinter(options);
  }
  TestPrinter(const TestPrinter&) = delete;
  TestPrinter& operator=(const TestPrinter&) = delete;

  // body: the text after ESC "." and before "}".
  std::string Send(std::string_view body) { return printer->Execute(Esc(body)); }

  // The console's ESC.01 with its page defaults except what is given.
  std::string Sell(std::string quantity = "0001000", std::string price = "000000100",
                   std::string total = "000000000100", std::string description = "PRODUTO NOVO",
                   std::string tax = "F", std::string tail = "") {
    return Send("01" + PadText("7890000000001", 13) + quantity + price + total +
                PadText(description, 24) + PadText(tax, 3) + tail);
  }
  std::string Open(std::string consumer = "") { return Send("17" + PadText(consumer, 20)); }
  // ESC.10 with one payment.
  std::string Pay(std::string method, std::int64_t hundredths) {
    return Send("10" + method + PadDigits(std::to_string(hundredths), 12));
  }
  // ESC.12 as the console sends it with its defaults on the Pirel line.
  std::string Close() {
    std::string messages =
        "2" + PadText("VOLTE SEMPRE !", 40) + "1" + PadText("Somos gratos pela preferencia !", 40);
    for (int i = 0; i < 6; ++i) messages += " " + PadText("", 40);
    return Send("12N" + messages);
  }
  // The whole block-wise reading that a first command starts.
  std::vector<std::string> Collect(std::string_view body, int limit = 1000) {
    std::vector<std::string> replies{Send(body)};
    while (replies.back().rfind(".+", 0) == 0 && limit-- > 0) {
      replies.push_back(printer->Execute("\x1b.++}"));
    }
    return replies;
  }

  std::int64_t now = kMarch5;
  std::unique_ptr<Printer> printer;
};

// A file name in a fresh temporary folder, removed with the object.
class TempDir {
 public:
  TempDir() {
    path_ = std::filesystem::temp_directory_path() /
            ("velto-printer-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  static inline int counter_ = 0;
  std::filesystem::path path_;
};

}  // namespace velto::emu::test
