#include "ui/window_main.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/log_util.h"
#include "common/work_area.h"
#include "ui/tool_ui.h"

namespace zov::ui {
namespace {

bool hasEnv(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// Whether the X server of a local display (":N" or ":N.S") accepts a
// connection; displays on other hosts are left to the toolkit.
bool localXServerAnswers(const std::string& display) {
  if (display.empty() || display[0] != ':') return true;
  const std::string number =
      display.substr(1, display.find('.') == std::string::npos ? std::string::npos : display.find('.') - 1);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = "/tmp/.X11-unix/X" + number;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return true;
  const bool answered = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return answered;
}

bool usesX() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && *platform) return std::strncmp(platform, "xcb", 3) == 0;
  return !hasEnv("WAYLAND_DISPLAY");
}

}  // namespace

bool displayAvailable() {
  if (!hasEnv("QT_QPA_PLATFORM") && !hasEnv("DISPLAY") && !hasEnv("WAYLAND_DISPLAY")) return false;
  return !usesX() || localXServerAnswers(std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
}

int runWindow(int argc, char** argv) {
  // Qt aborts the process when it finds no display; say so plainly instead.
  if (!displayAvailable()) {
    const char* display = std::getenv("DISPLAY");
    LogUtil::logError(
        "ToolUI", std::string("no display to open the window on (DISPLAY is ") +
                      (display && *display ? std::string("\"") + display + "\", which does not answer" : "not set") +
                      "); give arguments for the command line");
    return 255;
  }
  QApplication app(argc, argv);
  ToolUI window;
  window.start();
  return endWindow(window, QApplication::exec());
}

int endWindow(ToolUI& window, int code) {
  window.waitForRuns();
  // Every run has delivered or failed by now: nothing of this process is left to work on.
  WorkArea::removeUnlessKept();
  return code;
}

}  // namespace zov::ui
