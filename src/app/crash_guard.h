// What the process does with an error that nothing could catch: an exception
// that leaves a thread, or one thrown from a destructor or while another
// unwinds (a large parsed document whose release needs memory that has run
// out). Instead of an abort without a word, the process ends as a failed run.
#pragma once

namespace zov::CrashGuard {

// To be called first in main. From then on std::terminate logs one error line
// with the tag "CrashGuard" that says what was thrown ("out of memory" for a
// failed allocation), stops the running tools, keeps the run folder for the
// user (WorkArea::keep) and ends the process with exit code 255.
void install();

}  // namespace zov::CrashGuard
