// The command loop: frame check, dispatch through the command table, one
// transaction per command, the block-wise readings and the paper file.
#include "printer/printer.h"

#include <fstream>
#include <stdexcept>

#include "printer/commands.h"
#include "printer/ecf.h"
#include "printer/errors.h"
#include "printer/state_store.h"
#include "printer/text_format.h"
#include "velto/cp1252.h"

namespace velto::emu {
namespace {

constexpr char kEsc = 27;
constexpr std::string_view kContinue = "\x1b.++}";
constexpr std::string_view kSpeedProbe = "*34";
constexpr std::size_t kMaxReply = 255;

class VeltoPrinter final : public Printer {
 public:
  explicit VeltoPrinter(const PrinterOptions& options)
      : options_(options),
        store_(options.statePath, options.freshState),
        state_(store_.Load()),
        ecf_(state_, store_, options_,
             options.localClock ? options.localClock : LocalClock(HostLocalSeconds)) {}

  std::string Execute(std::string_view command) override {
    try {
      return Run(command);
    } catch (...) {
      return ErrorReply(ErrorCode::kStorage);
    }
  }

 private:
  std::string Run(std::string_view command) {
    if (command == kSpeedProbe) return std::string(kSpeedProbe);
    if (command == kContinue) return NextBlock();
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
    if (!store_.Begin()) return ErrorReply(ErrorCode::kStorage);
    try {
      FieldReader reader(params);
      Reply reply = handler(ecf_, reader);
      state_.sequence += 1;
      state_.lastCommand = number;
      store_.Save(before, state_);
      if (!store_.Commit()) throw std::runtime_error("commit");
      AppendPaper(ecf_.TakePaper());
      return Format(reply);
    } catch (const Refusal& refusal) {
      Undo(before);
      return ErrorReply(refusal.code);
    } catch (const std::exception&) {
      Undo(before);
      return ErrorReply(ErrorCode::kStorage);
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
      return ".]}";
    }
    std::string data = ReplySafe(*next);
    block_ += 1;
    return ".+" + Digits(block_, 4) + data + "}";
  }

  void AppendPaper(const std::vector<std::string>& lines) {
    if (options_.paperPath.empty() || lines.empty()) return;
    std::ofstream paper(options_.paperPath, std::ios::app | std::ios::binary);
    for (const auto& line : lines) paper << Cp1252ToUtf8(line) << '\n';
  }

  PrinterOptions options_;
  StateStore store_;
  State state_;
  Ecf ecf_;
  std::shared_ptr<BlockSource> reading_;  // the block-wise reading in progress
  std::int64_t block_ = 0;
};

}  // namespace

std::unique_ptr<Printer> MakePrinter(const PrinterOptions& options) {
  return std::make_unique<VeltoPrinter>(options);
}

}  // namespace velto::emu
