// What a host's call on the link came to; the exports turn it into their
// numbers.
#pragma once

namespace cabrix {

enum class Outcome {
  kDone,             // opened; sent and acknowledged
  kNotAcknowledged,  // sent, and the printer never acknowledged it
  kFailed,           // the link or the transmission failed
  kBadArgument,      // a bad length, buffer or size
  kBusy,             // another call holds the link
};

}  // namespace cabrix
