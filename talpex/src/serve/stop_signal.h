// The service ends on SIGTERM (systemd, kill) or SIGINT (Ctrl-C).
#pragma once

namespace talpex::serve {

// From here on the stop signals are only noted, in whichever thread; call
// before any thread is started (the serial library's included), so that
// every thread inherits it. Writing to a client that went away no longer
// ends the program either.
void HoldStopSignals();

// Waits for a stop signal; its number.
int WaitForStopSignal();

}  // namespace talpex::serve
