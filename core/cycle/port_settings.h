// The port band's settings as one plain struct, and what "&ABRIR" makes of
// them: the window reads its controls once, here, and opens what this says.
#pragma once

#include <string>

namespace talpex {

// The port and speed bands as the operator left them.
struct PortSettings {
  int port = 0;         // COM port 1 to 5; 0 when none is chosen
  int baud = 0;         // a speed of velto::kLineSpeeds; 0 when none is chosen
  std::string timeout;  // the time-out field's text (seconds)
};

// What "&ABRIR" opens: port 1 and the slowest speed where none is chosen,
// and the time-out read from its text. When the text holds no whole number,
// error holds the toolkit's conversion message and nothing is opened.
struct PortOpening {
  int port = 1;
  int baud = 0;
  int timeout = 0;
  std::string error;  // UTF-8; empty when the opening may go ahead
};

PortOpening OpeningOf(const PortSettings& settings);

}  // namespace talpex
