// The link the library holds: its settings, the port driver's table, the
// reception, the hand-over of frames to the worker, the worker thread, the
// log and the locks that order the host's calls and the worker. The exports
// own the one link of the process; every part is handed the link it works on.
#pragma once

#include "binary_lock.h"
#include "framing.h"
#include "hand_over.h"
#include "link_failure.h"
#include "log.h"
#include "port.h"
#include "settings.h"
#include "worker.h"

namespace cabrix {

struct Link {
  Settings settings;
  PortTable ports;
  Reception reception;
  HandOver handOver;
  WorkerState worker;
  LinkFailure failure;
  LogState log;
  // Taken in this order when more than one is needed: apiLock, bufferLock,
  // the log's lock. The API lock exists while the link is open, the buffer
  // lock while its worker may run.
  BinaryLock apiLock;
  BinaryLock bufferLock;
};

}  // namespace cabrix
