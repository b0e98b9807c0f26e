// Bringing the link up (the port opened and set, the worker started) and
// down (the worker stopped, the port closed).
#pragma once

#include "outcome.h"

namespace cabrix {

struct Link;

// kDone or kFailed (after its message).
Outcome OpenLink(Link& link, int port, int baud, int connectTime);
void CloseLink(Link& link, int port);

}  // namespace cabrix
