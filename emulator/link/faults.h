// Faults the emulator can put on the line, as a noisy cable or a busy printer
// would. Every count is 0 for "never"; counting starts when the faults are set.
#pragma once

namespace velto::emu {

struct Faults {
  unsigned nakEvery = 0;      // answer NAK instead of ACK to every nth intact host frame
  unsigned swallowEvery = 0;  // answer nothing at all to every nth intact host frame
  unsigned badCheckEvery =
      0;  // send every nth reply frame (resends included) with a wrong check byte
  unsigned replyDelayMs = 0;  // wait this long after the ACK before the reply frame
  unsigned dropAfter = 0;     // hang the line up after every n exchanges on one connection
  unsigned noiseBytes = 0;    // put this many noise bytes on the line before each reply frame
  unsigned streamAfter = 0;   // after n exchanges on one connection, frameless bytes without end

  bool operator==(const Faults&) const = default;
};

}  // namespace velto::emu
