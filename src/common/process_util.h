// Runs one external program from an argument list, with no shell in between,
// draining its standard output and standard error on two threads.
#pragma once

#include <spawn.h>

#include <chrono>
#include <functional>
#include <istream>
#include <string>
#include <vector>

#include "common/result.h"

namespace zov::ProcessUtil {

// Starts argv[0] (a path holding "/" as given, a bare name from PATH) with the
// other elements as its arguments, waits for it and returns its exit code; a
// program ended by a signal gives 128 + the signal number. The child runs in a
// process group of its own, with the default signal handling and an empty
// signal mask whatever this process uses.
//
// On a code other than 0 the last lines of its standard error (at most
// kTailLines, each cut at kTailLineBytes, each ended by "\n") are logged as
// one message with the tag "ERROR", after a line that counts the lines left
// out, if any; then "killed by signal N" when a signal ended it.
//
// A child that writes nothing on either stream for silenceLimit() and does not
// end is killed with its process group; the error line names the program and
// the wait, and the result is 128 + SIGKILL. Reaping waits on the child only:
// once it has ended, pipes still held open by what it left behind are closed
// after a short grace.
//
// A program that cannot be started, and a run that cannot be watched (no
// reader thread), are an Error, never an exit code; the child is then stopped.
Result<int> run(const std::vector<std::string>& argv);

// Starts argv[0] like run, with its standard error merged into its standard
// output, and hands that one stream to read on the calling thread. Whatever
// read leaves unread is drained before the wait, so a program with much
// output cannot block. A program that writes nothing for silenceLimit() is
// stopped as run stops it, with the same error line, and its stream ends
// there. Returns the exit code and logs nothing else; a program that cannot
// be started is an Error, and read is then not called. The child is waited
// for on every path, also when read throws.
Result<int> runReadingOutput(const std::vector<std::string>& argv, const std::function<void(std::istream&)>& read);

inline constexpr std::size_t kTailLines = 200;
inline constexpr std::size_t kTailLineBytes = 2000;

// Ten minutes unless the environment variable ZOV_TOOL_SILENCE_SECONDS gives a
// positive whole number of seconds (digits only), read once; a number beyond
// what the steady clock can measure is held at that.
std::chrono::milliseconds silenceLimit();

// For tests: replaces the limit for the rest of the process, held the same way.
void setSilenceLimit(std::chrono::milliseconds limit);

// Kills the process group of every running child, waits for the children and
// refuses to start new ones. For a process that is about to end.
void stopAllChildren();

// Initialises attr for a child that starts with no blocked signal and with the
// default handling of the signals this process blocks or ignores (SIGPIPE,
// SIGINT, SIGTERM, SIGHUP); flags are added to those this needs. The caller
// destroys attr.
void initSpawnAttributes(posix_spawnattr_t& attr, short flags);

}  // namespace zov::ProcessUtil
