#include "settings.h"

namespace cabrix {

Settings& S() {
  static Settings& settings = *new Settings;  // outlives a worker still running at exit
  return settings;
}

}  // namespace cabrix
