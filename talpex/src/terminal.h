// What talpex needs of the terminal and the system: the stop signals during
// a capture, whether standard error is a terminal, and the system's name of
// a port.
#pragma once

#include "exit_codes.h"

namespace talpex::cli {

// From here on, the signals that ask a program to stop no longer end it:
// Ctrl-C (SIGINT), SIGTERM and SIGHUP, and on Windows the console's Ctrl-C,
// Ctrl-Break and close events. The first is only noted, for the capture to
// see between two blocks; a second ends the program at once. Call before
// the port is opened, so that no thread of the serial library ever sees the
// signals.
void CatchInterrupt();

// A stop was asked for since CatchInterrupt.
bool Interrupted();

// The exit code of the first stop asked for: kInterrupted (Ctrl-C),
// kTerminated (SIGTERM), kHungUp (SIGHUP, a console closed); kDone when
// none was.
ExitCode InterruptCode();

// What the first stop also does, on a thread of its own (not in a signal
// handler): ends a command under way. None: nothing more.
void OnInterrupt(void (*action)());

// A stop, as the system's handler of CatchInterrupt hands it on (on a
// thread of its own, never in a signal handler), with the exit code it
// ends the run with: the first is noted and runs the OnInterrupt action;
// the second ends the program with its code.
void NoteInterrupt(ExitCode code);

bool StderrIsTerminal();

// Standard input is a terminal (a person typing), not a file or a pipe.
bool StdinIsTerminal();

// Which device COM port n is on this system, as the help says it.
const char* PortHelp();

}  // namespace talpex::cli
