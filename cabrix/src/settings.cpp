#include "settings.h"

namespace cabrix {

Settings& S() {
  static Settings settings;
  return settings;
}

}  // namespace cabrix
