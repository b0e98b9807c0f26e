// What talpex needs of the terminal and the system: Ctrl-C during a capture,
// whether standard error is a terminal, and the system's name of a port.
#pragma once

namespace talpex::cli {

// From here on, Ctrl-C (SIGINT) no longer ends the program: it is only
// noted, for the capture to see between two blocks. A second Ctrl-C ends the
// program at once. Call before the port is opened, so that no thread of the
// serial library ever sees the signal.
void CatchInterrupt();

// Ctrl-C was pressed since CatchInterrupt.
bool Interrupted();

// What the first Ctrl-C also does, on a thread of its own (not in a signal
// handler): ends a command under way. None: nothing more.
void OnInterrupt(void (*action)());

// A Ctrl-C, as the system's handler of CatchInterrupt hands it on (on a
// thread of its own, never in a signal handler): the first is noted and runs
// the OnInterrupt action; the second ends the program with kInterrupted.
void NoteInterrupt();

bool StderrIsTerminal();

// Which device COM port n is on this system, as the help says it.
const char* PortHelp();

}  // namespace talpex::cli
