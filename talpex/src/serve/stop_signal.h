// The service ends on SIGTERM (systemd, kill), SIGINT (Ctrl-C) or SIGHUP (the
// remote shell it was started from dropped): a capture under way stops after
// its block, the printer told to drop its reading.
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
