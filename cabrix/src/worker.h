// The link: bringing it up and down, the worker thread that owns the line
// while it is up, the hand-over of a frame from a host call to the worker,
// and the discovery of the printer's speed.
#pragma once

#include <cstdint>

namespace cabrix {

int OpenLink(int port, int baud, int connectTime);
int CloseLink(int port);

// -2 bad count; -1 the worker does not run or the last transmission failed;
// else the transmission result.
int QueueFrame(const std::uint8_t* text, int count);
// 0 still pending; 06h acknowledged; 15h not acknowledged.
int AwaitAck();

// The speed found; 0 none; -1.
int DiscoverBaud(int port);

// There is no thread message queue to drain here: 0.
int PumpMessages();

// Sets the worker thread's priority on the five-level scale. True when set.
bool SetWorkerPriority(int level);

// Tests of the worker's cycle read this to know it has settled.
bool WorkerRunning();

// The process is ending and the system has ended the worker thread already
// (Windows ends every other thread before it detaches the libraries): the
// link forgets the thread, so that a close made by the host's own
// end-of-process code does not wait for it.
void ForgetEndedWorker();

}  // namespace cabrix
