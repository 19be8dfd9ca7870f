#include "common/signal_guard.h"

#include <pthread.h>
#include <signal.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "common/log_util.h"
#include "common/process_util.h"
#include "common/work_area.h"

namespace zov::SignalGuard {
namespace {

[[noreturn]] void stop(int sig) {
  const std::string name = sig == SIGINT    ? "SIGINT"
                           : sig == SIGTERM ? "SIGTERM"
                           : sig == SIGHUP  ? "SIGHUP"
                                            : "signal " + std::to_string(sig);
  LogUtil::logError("SignalGuard", "stopped by " + name + ": the running tools are stopped and the work files removed");
  endStopped();
}

}  // namespace

void endStopped() {
  ProcessUtil::stopAllChildren();
  WorkArea::removeForStop();
  std::fflush(nullptr);
  std::_Exit(255);
}

void install() {
  std::signal(SIGPIPE, SIG_IGN);
  sigset_t stopping;
  sigemptyset(&stopping);
  sigaddset(&stopping, SIGINT);
  sigaddset(&stopping, SIGTERM);
  sigaddset(&stopping, SIGHUP);  // the terminal or the session closed; under nohup it stays ignored
  pthread_sigmask(SIG_BLOCK, &stopping, nullptr);
  // Lives until the process ends; it only ever waits or ends the process.
  std::thread([stopping] {
    int sig = 0;
    while (sigwait(&stopping, &sig) != 0) {
    }
    stop(sig);
  }).detach();
}

}  // namespace zov::SignalGuard
