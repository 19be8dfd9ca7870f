// The process entry: no arguments opens the window, any argument runs the
// command line (which never creates a window-toolkit application object).
#include <cstdio>
#include <string>
#include <vector>

#include "app/crash_guard.h"
#include "cli/zov_command.h"
#include "common/signal_guard.h"
#include "ui/window_main.h"

int main(int argc, char** argv) {
  zov::CrashGuard::install();
  zov::SignalGuard::install();
  if (argc <= 1) return zov::ui::runWindow(argc, argv);
  const std::vector<std::string> args(argv + 1, argv + argc);
  const int code = zov::ZovCommand::execute(args);
  std::fflush(nullptr);
  return code & 0xFF;
}
