// The run folder: every work folder of this process lies in one folder of its
// own, T/zov/run-XXXXXX, so that conversions in other processes (another
// command line, the window) never touch its files, whatever their inputs are
// named. T/zov itself is shared by the user's runs and must be a real folder
// of this user, private to them.
#pragma once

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

}  // namespace zov::WorkArea
