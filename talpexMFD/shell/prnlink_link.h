// The command link of the running program: the prnlink library.
#pragma once

#include "command_link.h"

namespace talpex::shell {

class PrnLink : public CommandLink {
 public:
  bool open(int port, int timeout, int baud) override;
  void send(const char* command, std::uint8_t reply[256]) override;
  void close(int port) override;
  std::string lastFailure() override;
};

}  // namespace talpex::shell
