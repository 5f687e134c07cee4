// The extractor's process around a run: what SIGINT, SIGTERM and SIGHUP do to it
// (on Windows: Ctrl+C, Ctrl+Break and the console closing)
// (SIGPIPE and SIGXFSZ are ignored from the start, see ProcessStart.h).
#pragma once

#include <string>

namespace corvalen {

// SIGINT, SIGTERM and SIGHUP made to stop the run at its next read, a read that
// waits included. A second one ends the process at once when it comes half a
// second or more after the first; sooner, it is taken for the first's twin.
// A signal that was ignored when the process started stays ignored.
void PrepareSignals();

// The signal that stopped the run; 0 when none came.
int InterruptingSignal();

// The one line that tells the run was stopped by `signal`, and where what it
// found is when the statements file was created (`outputPath` not empty).
std::string InterruptedText(int signal, const std::string& outputPath);

// Ends the process as `signal` would have ended it, once what was found is
// written and said: the exit status the shell shows is the signal's.
[[noreturn]] void EndBySignal(int signal);

}  // namespace corvalen
