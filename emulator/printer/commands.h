// The command table: each command number has a handler that reads the
// command's parameters (in the variant of the configured model line) and
// runs the printer operation they ask for. Handlers refuse by throwing
// Refusal (errors.h) and never print a reply envelope themselves.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "printer/ecf.h"
#include "printer/field_reader.h"

namespace velto::emu {

// Largest data part of one block of a block-wise reading: a block reply
// stays within 128 characters.
inline constexpr std::size_t kBlockData = 120;

// The blocks of a block-wise reading, made as the host asks for them, so
// that a reading of any size holds only its next block in memory.
class BlockSource {
 public:
  virtual ~BlockSource() = default;
  // The data of the next block; none once the reading has ended.
  virtual std::optional<std::string> Next() = 0;
};

// A reading whose blocks are all known at once.
std::shared_ptr<BlockSource> FixedBlocks(std::vector<std::string> blocks);
// The lines of a reading as blocks (a line too long for one block is split,
// an empty line is an empty block), read from `lines` one at a time.
std::shared_ptr<BlockSource> LineBlocks(LineSource lines);

struct Reply {
  enum class Kind {
    kPlain,   // ".+", the four-digit command sequence, text, "}"
    kLayout,  // ".+", text, "}": text fills the positions from 3 on
    kBlocks,  // a block-wise reading, its blocks from reading
  };
  Kind kind = Kind::kPlain;
  std::string text;
  std::shared_ptr<BlockSource> reading;

  static Reply Plain(std::string text = {}) { return {Kind::kPlain, std::move(text), {}}; }
  static Reply Layout(std::string text) { return {Kind::kLayout, std::move(text), {}}; }
  static Reply Blocks(std::vector<std::string> blocks) {
    return {Kind::kBlocks, {}, FixedBlocks(std::move(blocks))};
  }
  static Reply Blocks(std::shared_ptr<BlockSource> reading) {
    return {Kind::kBlocks, {}, std::move(reading)};
  }
};

using Handler = Reply (*)(Ecf& ecf, FieldReader& params);

struct CommandEntry {
  int number;
  Handler handler;
};

// The handlers of each command family.
std::span<const CommandEntry> CouponCommands();       // 01-12, 17, 19
std::span<const CommandEntry> ReportCommands();       // 13-16, 18, 23, 27-29
std::span<const CommandEntry> PeripheralCommands();   // 20-22, 24-26, 42-46, 48, 49, 51
std::span<const CommandEntry> ProgrammingCommands();  // 30-36, 38-41, 47, 50
std::span<const CommandEntry> MfdCommands();          // 53-64

// The handler of a command number, or none.
Handler FindHandler(int number);

// Parsers that two families share: the rate of the Pirel line (the digits
// left before `after` fixed characters) and the discount or surcharge on an
// item (ESC.02, ESC.60).
std::int64_t PirelRate(FieldReader& p, std::size_t after);
ItemAdjustment ReadItemAdjustment(Ecf& ecf, FieldReader& p);
// A date as ddmmyy; a time of day as hhmmss when anything is left.
std::int64_t ReadDate(FieldReader& p);
std::optional<std::int64_t> ReadOptionalTime(FieldReader& p);

// Lines of a reading as blocks (a line too long for one block is split).
std::vector<std::string> LinesToBlocks(const std::vector<std::string>& lines);

}  // namespace velto::emu
