// The command link of the running programs: the prnlink library. The one
// place that fills the library's 256-byte reply buffer.
#pragma once

#include "link/command_link.h"

namespace talpex {

class PrnLink : public CommandLink {
 public:
  bool open(int port, int timeout, int baud) override;
  // A command longer than the library takes is handed over whole, never cut:
  // the library refuses it in words (".-COM1 comando com mais de 1200
  // caracteres: não enviado}").
  std::string send(const std::string& command) override;
  void close(int port) override;
  std::string lastFailure() override;
};

}  // namespace talpex
