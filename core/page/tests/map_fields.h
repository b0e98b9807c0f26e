// A window's controls as plain maps, for tests of rules and captures that
// load no page: the console's page model with none loaded.
#pragma once

#include "page/page_controls.h"

namespace talpex::testing {

using MapFields = PageControls;

}  // namespace talpex::testing
