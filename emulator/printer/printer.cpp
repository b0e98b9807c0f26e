// The command loop: frame check, dispatch through the command table, one
// transaction per command, the block-wise readings and the paper file.
#include "printer/printer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "printer/commands.h"
#include "printer/ecf.h"
#include "printer/errors.h"
#include "printer/state_store.h"
#include "printer/text_format.h"
#include "velto/cp1252.h"
#include "velto/protocol.h"

namespace velto::emu {
namespace {

constexpr char kEsc = 27;
constexpr std::size_t kMaxReply = 255;

// The paper file must take the tape before anything is printed: a tape
// that cannot be written is refused at the start, not dropped later.
const PrinterOptions& CheckPaper(const PrinterOptions& options) {
  if (options.paperPath.empty()) return options;
  std::FILE* paper = std::fopen(options.paperPath.c_str(), "ab");
  if (paper == nullptr) {
    throw std::runtime_error("paper file " + options.paperPath + ": " + std::strerror(errno));
  }
  std::fclose(paper);
  return options;
}

class VeltoPrinter final : public Printer {
 public:
  explicit VeltoPrinter(const PrinterOptions& options)
      : options_(CheckPaper(options)),
        store_(options.statePath, options.freshState),
        state_(store_.Load()),
        ecf_(state_, store_, options_,
             options.localClock ? options.localClock : LocalClock(HostLocalSeconds)) {}

  std::string Execute(std::string_view command) override {
    try {
      return Run(command);
    } catch (const std::exception& e) {
      return StorageFailed(e.what());
    } catch (...) {
      return StorageFailed("unknown failure");
    }
  }

 private:
  std::string Run(std::string_view command) {
    if (command == kSpeedProbe) return std::string(kSpeedProbe);
    if (command == kContinueCommand) return NextBlock();
    reading_.reset();  // any other command ends a reading in progress
    if (command.size() < 5 || command[0] != kEsc || command[1] != '.' || command.back() != '}' ||
        !AllDigits(command.substr(2, 2))) {
      return ErrorReply(ErrorCode::kUnknownCommand);
    }
    int number = (command[2] - '0') * 10 + (command[3] - '0');
    Handler handler = FindHandler(number);
    if (!handler) return ErrorReply(ErrorCode::kUnknownCommand);
    std::string_view params = command.substr(4, command.size() - 5);

    State before = state_;
    if (!store_.Begin()) return StorageFailed(store_.LastError());
    try {
      FieldReader reader(params);
      Reply reply = handler(ecf_, reader);
      state_.sequence += 1;
      state_.lastCommand = number;
      store_.Save(before, state_);
      if (!store_.Commit()) throw std::runtime_error(store_.LastError());
      AppendPaper(ecf_.TakePaper());
      reported_.clear();
      return Format(reply);
    } catch (const Refusal& refusal) {
      Undo(before);
      return ErrorReply(refusal.code);
    } catch (const std::exception& e) {
      Undo(before);
      return StorageFailed(e.what());
    }
  }

  // The printer's memory failed: the command is refused with ".-0036", and
  // the reason is told once (until a command succeeds again).
  std::string StorageFailed(const std::string& reason) {
    if (reason != reported_) {
      reported_ = reason;
      Report(reason + " (every command answers .-0036 until it can be written)");
    }
    return ErrorReply(ErrorCode::kStorage);
  }

  void Report(const std::string& text) {
    if (options_.report) {
      options_.report(text);
    } else {
      std::fprintf(stderr, "velto-emu: %s\n", text.c_str());
    }
  }

  void Undo(const State& before) {
    store_.Rollback();
    state_ = before;
    ecf_.TakePaper();
    reading_.reset();
  }

  std::string Format(const Reply& reply) {
    switch (reply.kind) {
      case Reply::Kind::kLayout:
        return Envelope(".+" + ReplySafe(reply.text));
      case Reply::Kind::kBlocks:
        reading_ = reply.reading;
        block_ = 0;
        return NextBlock();
      default:
        return Envelope(".+" + Digits(state_.sequence, 4) + ReplySafe(reply.text));
    }
  }

  // The reply with its "}", never longer than the 255 characters a reply
  // holds (the layouts stay well within it).
  static std::string Envelope(std::string text) {
    if (text.size() > kMaxReply - 1) text.resize(kMaxReply - 1);
    return text + "}";
  }

  // The next block of the reading in progress; ".]}" once it has ended
  // (or when none was asked for).
  std::string NextBlock() {
    std::optional<std::string> next = reading_ ? reading_->Next() : std::nullopt;
    if (!next) {
      reading_.reset();
      return std::string(kEndOfDataReply);
    }
    std::string data = ReplySafe(*next);
    block_ += 1;
    return ".+" + Digits(block_, 4) + data + "}";
  }

  // The tape goes to the paper file; a file that stops taking it (its
  // folder removed, a full disk) is told once, until it takes the tape again.
  void AppendPaper(const std::vector<std::string>& lines) {
    if (options_.paperPath.empty() || lines.empty()) return;
    std::FILE* paper = std::fopen(options_.paperPath.c_str(), "ab");
    bool written = paper != nullptr;
    int error = errno;
    for (const auto& line : lines) {
      if (!written) break;
      const std::string text = Cp1252ToUtf8(line) + "\n";
      written = std::fwrite(text.data(), 1, text.size(), paper) == text.size();
      error = errno;
    }
    if (paper != nullptr && std::fclose(paper) != 0 && written) {
      written = false;
      error = errno;
    }
    if (written) {
      paperFailed_ = false;
    } else if (!paperFailed_) {
      paperFailed_ = true;
      Report("paper file " + options_.paperPath + ": " + std::strerror(error) +
             " (the printed tape is lost until it can be written)");
    }
  }

  PrinterOptions options_;
  StateStore store_;
  State state_;
  Ecf ecf_;
  std::shared_ptr<BlockSource> reading_;  // the block-wise reading in progress
  std::int64_t block_ = 0;
  std::string reported_;      // the storage failure last told
  bool paperFailed_ = false;  // the paper file's failure has been told
};

}  // namespace

std::unique_ptr<Printer> MakePrinter(const PrinterOptions& options) {
  return std::make_unique<VeltoPrinter>(options);
}

}  // namespace velto::emu
