#include "ui/window_main.h"

#include <QApplication>
#include <cstdlib>

#include "common/log_util.h"
#include "ui/tool_ui.h"

namespace zov::ui {
namespace {

bool hasEnv(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

}  // namespace

bool displayAvailable() { return hasEnv("QT_QPA_PLATFORM") || hasEnv("DISPLAY") || hasEnv("WAYLAND_DISPLAY"); }

int runWindow(int argc, char** argv) {
  // Qt aborts the process when it finds no display; say so plainly instead.
  if (!displayAvailable()) {
    LogUtil::logError("ToolUI", "no display to open the window on (DISPLAY is not set); give arguments for the command line");
    return 255;
  }
  QApplication app(argc, argv);
  ToolUI window;
  window.start();
  const int code = QApplication::exec();
  window.waitForRuns();
  return code;
}

}  // namespace zov::ui
