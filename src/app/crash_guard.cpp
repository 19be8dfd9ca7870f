#include "app/crash_guard.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>
#include <thread>

#include "common/log_util.h"
#include "common/process_util.h"
#include "common/work_area.h"

namespace zov::CrashGuard {
namespace {

constexpr const char* kTag = "CrashGuard";
constexpr const char* kStopped = ": the run is stopped and its work files are kept";

std::atomic<bool> gEnding{false};
thread_local bool tEnding = false;

std::string whatWasThrown() {
  try {
    if (const std::exception_ptr error = std::current_exception()) std::rethrow_exception(error);
    return "an unexpected error";
  } catch (const std::bad_alloc& e) {
    return std::string("out of memory (") + e.what() + ")";
  } catch (const std::exception& e) {
    return std::string("an unexpected error: ") + e.what();
  } catch (...) {
    return "an unexpected error";
  }
}

[[noreturn]] void endTheRun() {
  // The handler itself failed on this thread: end without another word.
  if (tEnding) std::_Exit(255);
  tEnding = true;
  // Another thread is ending the process already; it exits for both.
  if (gEnding.exchange(true)) {
    std::this_thread::sleep_for(std::chrono::seconds(10));
    std::_Exit(255);
  }
  try {
    LogUtil::logError(kTag, whatWasThrown() + kStopped);
  } catch (...) {
    // Memory is short even for the line: a fixed one, written as it stands.
    LogUtil::writeStdout("CrashGuard\tError:out of memory: the run is stopped and its work files are kept\n");
  }
  ProcessUtil::stopAllChildren();
  try {
    WorkArea::keep();
  } catch (...) {
  }
  std::fflush(nullptr);
  std::_Exit(255);
}

}  // namespace

void install() { std::set_terminate(endTheRun); }

}  // namespace zov::CrashGuard
