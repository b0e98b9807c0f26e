// The capture page: block-wise readings into the day's capture file.
#include "../composer/registry.h"

namespace talpex {

std::span<const CommandPage> CaptureCommands() {
  return {};
}

}  // namespace talpex
