/*
 * Merges the five family tables into one map from command number to handler. It also supplies the
 * block sources that block-wise readings pull from, one block per `Next` call.
 */
#include <map>

#include "printer/commands.h"

namespace velto::emu {

Handler FindHandler(int number) {
  // Built once, on the first call. A number listed by two families keeps the later family's
  // handler, since assignment overwrites.
  static const std::map<int, Handler> table = [] {
    std::map<int, Handler> all;
    for (auto family : {CouponCommands(), ReportCommands(), PeripheralCommands(),
                        ProgrammingCommands(), MfdCommands()}) {
      for (const auto& entry : family) all[entry.number] = entry.handler;
    }
    return all;
  }();
  auto found = table.find(number);
  return found == table.end() ? nullptr : found->second;
}

namespace {

class FixedBlockSource final : public BlockSource {
 public:
  explicit FixedBlockSource(std::vector<std::string> blocks) : blocks_(std::move(blocks)) {}
  std::optional<std::string> Next() override {
    if (next_ == blocks_.size()) return std::nullopt;
    // Moves each block out, so each is handed over only once.
    return std::move(blocks_[next_++]);
  }

 private:
  std::vector<std::string> blocks_;
  std::size_t next_ = 0;
};

class LineBlockSource final : public BlockSource {
 public:
  explicit LineBlockSource(LineSource lines) : lines_(std::move(lines)) {}
  std::optional<std::string> Next() override {
    // A used-up line fetches the next one. An empty line still yields one empty block; a
    // 250-character line yields blocks of 120, 120 and 10.
    if (at_ >= line_.size()) {
      std::optional<std::string> line = lines_();
      if (!line) return std::nullopt;
      line_ = std::move(*line);
      at_ = 0;
      if (line_.empty()) return std::string();
    }
    std::string block = line_.substr(at_, kBlockData);
    // `at_` may pass the line's end, which makes the next call fetch a new line.
    at_ += kBlockData;
    return block;
  }

 private:
  LineSource lines_;
  std::string line_;
  std::size_t at_ = 0;
};

}  // namespace

std::shared_ptr<BlockSource> FixedBlocks(std::vector<std::string> blocks) {
  return std::make_shared<FixedBlockSource>(std::move(blocks));
}

std::shared_ptr<BlockSource> LineBlocks(LineSource lines) {
  return std::make_shared<LineBlockSource>(std::move(lines));
}

std::vector<std::string> LinesToBlocks(const std::vector<std::string>& lines) {
  std::vector<std::string> blocks;
  for (const auto& line : lines) {
    // An empty line still yields one empty block, which the splitting loop would skip.
    if (line.empty()) {
      blocks.emplace_back();
      continue;
    }
    for (std::size_t i = 0; i < line.size(); i += kBlockData) {
      blocks.push_back(line.substr(i, kBlockData));
    }
  }
  return blocks;
}

}  // namespace velto::emu
