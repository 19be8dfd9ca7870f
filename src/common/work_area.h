// The run folder: every work folder of this process lies in one folder of its
// own, T/zov/run-XXXXXX, so that conversions in other processes (another
// command line, the window) never touch its files, whatever their inputs are
// named. T/zov itself is shared by the user's runs and must be a real folder
// of this user, private to them.
#pragma once

#include <functional>
#include <string>

namespace zov::WorkArea {

// The run folder, made at the first call: T/zov is made with mode 0700 when
// missing (and made private when it is not), and refused when it is a symbolic
// link, not a folder or owned by another user; run folders of processes that
// ended without removing theirs (killed, crashed) are removed first, except
// those kept after a failure. Throws PathError naming the folder and the reason.
// Thread-safe; every later call returns the same path.
const std::string& runDir();

// Leaves the run folder for the user after a failure: later runs do not remove it.
void keep();

// Removes the run folder with everything in it, when this process made one;
// for a run that has ended and for a process stopped by a signal.
void remove();

// remove(), unless keep() has marked the run folder; for a front end that ends
// cleanly after runs that may have failed.
void removeUnlessKept();

// For a process that is being stopped (a signal, a lost display) and ends right
// after this returns, while its conversion threads may still be writing. From
// now on no folder is made in the work area (makeFolders) and every later call
// of the functions above waits for the process to end, so that the process
// ends in the thread that stops it. The run folder is moved aside, out of
// reach of the paths those threads hold, and removed. A second stop waits for
// the process to end.
void removeForStop();

// Runs make, which creates folders, unless a stop was asked; false when it did
// not run. Every folder the work area holds is made through this, so that none
// comes back once the stop has removed the run folder; the stop waits for a
// make that runs.
bool makeFolders(const std::function<void()>& make);

}  // namespace zov::WorkArea
