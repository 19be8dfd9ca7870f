#include "ui/window_main.h"

#include <xcb/xcb.h>

#include <QtGui/qguiapplication_platform.h>
#include <QApplication>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "common/log_util.h"
#include "common/signal_guard.h"
#include "common/work_area.h"
#include "ui/tool_ui.h"

namespace zov::ui {
namespace {

bool hasEnv(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

bool usesX() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && *platform) return std::strncmp(platform, "xcb", 3) == 0;
  return !hasEnv("WAYLAND_DISPLAY");
}

// A server that accepts the connection but never replies would hold the start for ever.
constexpr std::chrono::seconds kDisplayAnswerTime{10};

QtMessageHandler gToolkitMessages = nullptr;

bool displayConnectionBroke() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 && x11->connection() && xcb_connection_has_error(x11->connection()) != 0;
}

// The toolkit ends the process on the spot once the X connection breaks (the
// server died, the remote session dropped), leaving the tools running and the
// work files behind. Every toolkit message comes here first, the one before
// that end included: on a broken connection the process stops as on SIGTERM.
void watchToolkitMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  gToolkitMessages(type, context, message);
  static std::atomic<bool> stopping{false};
  if (!displayConnectionBroke() || stopping.exchange(true)) return;
  LogUtil::logError("ToolUI", "the display went away: the running tools are stopped and the work files removed");
  SignalGuard::endStopped();
}

}  // namespace

bool xServerAnswers(std::chrono::milliseconds timeout) {
  // On a thread of its own: connecting to a host that drops the packets takes minutes.
  auto probe = std::make_shared<std::packaged_task<bool()>>([] {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool answered = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answered;
  });
  std::future<bool> answer = probe->get_future();
  std::thread([probe] { (*probe)(); }).detach();
  return answer.wait_for(timeout) == std::future_status::ready && answer.get();
}

bool displayAvailable() {
  if (!hasEnv("QT_QPA_PLATFORM") && !hasEnv("DISPLAY") && !hasEnv("WAYLAND_DISPLAY")) return false;
  return !usesX() || xServerAnswers(kDisplayAnswerTime);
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
  gToolkitMessages = qInstallMessageHandler(watchToolkitMessages);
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
