// Runs one external program from an argument list, with no shell in between,
// draining its standard output and standard error on two threads.
#pragma once

#include <functional>
#include <istream>
#include <string>
#include <vector>

#include "common/result.h"

namespace zov::ProcessUtil {

// Starts argv[0] (a path holding "/" as given, a bare name from PATH) with the
// other elements as its arguments, waits for it and returns its exit code; a
// program ended by a signal gives 128 + the signal number. On a code other
// than 0 the collected standard error is logged with the tag "ERROR".
// A program that cannot be started is an Error, never an exit code.
Result<int> run(const std::vector<std::string>& argv);

// Starts argv[0] like run, with its standard error merged into its standard
// output, and hands that one stream to read on the calling thread. Whatever
// read leaves unread is drained before the wait, so a program with much
// output cannot block. Returns the exit code and logs nothing; a program that
// cannot be started is an Error, and read is then not called.
Result<int> runReadingOutput(const std::vector<std::string>& argv, const std::function<void(std::istream&)>& read);

}  // namespace zov::ProcessUtil
