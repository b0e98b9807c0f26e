#include <map>

#include "printer/commands.h"

namespace velto::emu {

Handler FindHandler(int number) {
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

std::vector<std::string> LinesToBlocks(const std::vector<std::string>& lines) {
  std::vector<std::string> blocks;
  for (const auto& line : lines) {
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
