// The process entry: no arguments opens the window, any argument runs the
// command line (which never creates a window-toolkit application object).
#include <cstdio>
#include <string>
#include <vector>

#include "cli/zov_command.h"
#include "common/log_util.h"

int main(int argc, char** argv) {
  if (argc <= 1) {
    zov::LogUtil::logError("ToolUI", "the desktop window is not available in this build");
    return 255;
  }
  const std::vector<std::string> args(argv + 1, argv + argc);
  const int code = zov::ZovCommand::execute(args);
  std::fflush(nullptr);
  return code & 0xFF;
}
