// The command link of the running program: the prnlink library.
#pragma once

#include "command_link.h"

namespace talpex::shell {

class PrnLink : public CommandLink {
 public:
  bool open(int port, int timeout, int baud) override;
  std::string send(const std::string& command) override;
  void close(int port) override;
  std::string lastFailure() override;
};

}  // namespace talpex::shell
