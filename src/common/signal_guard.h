// How the process meets the signals a user or a pipeline sends it.
#pragma once

namespace zov::SignalGuard {

// To be called first in main, before any other thread exists (the threads
// started later inherit the blocked signals):
// - SIGPIPE is ignored, so that a closed standard output (`zovtool … | head -1`)
//   only makes the writes of log lines fail and the conversion goes on;
// - SIGINT, SIGTERM and SIGHUP are taken by a watcher thread, which logs a line naming
//   the signal and ends the process as endStopped does.
// The tools themselves start with the default handling (ProcessUtil).
void install();

// Ends a process that is being stopped while its conversions may still run:
// kills the process groups of the running tools, removes the run folder
// (WorkArea::removeForStop) and ends the process with exit code 255.
[[noreturn]] void endStopped();

}  // namespace zov::SignalGuard
