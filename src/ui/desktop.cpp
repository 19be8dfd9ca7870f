#include "ui/desktop.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QSysInfo>
#include <QUrl>
#include <cstring>
#include <system_error>
#include <thread>

#include "common/app_info.h"
#include "common/process_util.h"

#if !defined(Q_OS_MACOS) && !defined(Q_OS_WIN)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;
#define ZOV_OPENS_WITH_XDG_OPEN 1
#endif

namespace zov::ui {
namespace {

std::optional<std::string> picked(const QString& path) {
  // Has to come before QDir, which takes an empty path as the working folder and would turn a
  // cancelled dialog into a pick.
  if (path.isEmpty()) return std::nullopt;
  return QDir(path).absolutePath().toStdString();
}

std::string notOpened(const std::string& folder) { return "no file browser opened " + folder; }

#ifdef ZOV_OPENS_WITH_XDG_OPEN
// What xdg-open's end says about the folder.
std::string openerVerdict(int status) {
  if (WIFSIGNALED(status)) return "xdg-open was ended by signal " + std::to_string(WTERMSIG(status));
  const int code = WEXITSTATUS(status);
  const char* meaning = code == 1   ? "refused its arguments"
                        : code == 2 ? "did not find the folder"
                        : code == 3 ? "found no program to show it"
                        : code == 4 ? "started a program that failed to show it"
                                    : "failed";
  return std::string("xdg-open ") + meaning + " (exit code " + std::to_string(code) + ")";
}

// xdg-open on the folder, from the argument list with no shell, standard input
// from /dev/null, its output where ours goes, and the signals this process
// blocks or ignores back at their defaults. The error number when it cannot start.
int startOpener(const std::string& folder, pid_t& pid) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawnattr_t attr;
  ProcessUtil::initSpawnAttributes(attr, 0);
  char program[] = "xdg-open";
  char* argv[] = {program, const_cast<char*>(folder.c_str()), nullptr};
  const int rc = ::posix_spawnp(&pid, program, &actions, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return rc;
}

// Waits for the opener on a thread of its own, so that the window goes on at
// once; an end within the verdict time other than 0 is the failure.
void watchOpener(pid_t pid, const std::string& folder, Desktop::OpenFailed failed,
                 std::chrono::milliseconds verdictTime) {
  const auto started = std::chrono::steady_clock::now();
  try {
    std::thread([=] {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return;
      if (std::chrono::steady_clock::now() - started > verdictTime) return;
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
      failed(notOpened(folder) + ": " + openerVerdict(status));
    }).detach();
  } catch (const std::system_error&) {
    // Unwatched, the opener still shows the folder; only its verdict is lost.
  }
}
#endif

class QtDesktop : public Desktop {
 public:
  explicit QtDesktop(std::chrono::milliseconds openerVerdictTime) : openerVerdictTime_(openerVerdictTime) {}

  void showAlert(const std::string& message, const std::string& title) override {
    QMessageBox box(QMessageBox::Warning, QString::fromStdString(title), QString::fromStdString(message));
    // Returns only once the alert is closed.
    box.exec();
  }

  std::optional<std::string> chooseFile(QWidget* owner, const std::string& startFolder) override {
    return picked(QFileDialog::getOpenFileName(owner, QString(), QString::fromStdString(startFolder)));
  }

  std::optional<std::string> chooseFolder(QWidget* owner, const std::string& startFolder) override {
    return picked(QFileDialog::getExistingDirectory(owner, QString(), QString::fromStdString(startFolder)));
  }

  // Qt's own services report success as soon as xdg-open starts, so that a
  // system without a file browser would show nothing: xdg-open is run and
  // waited for here.
  void openFolder(const std::string& folder, OpenFailed failed) override {
#ifdef ZOV_OPENS_WITH_XDG_OPEN
    pid_t pid = -1;
    const int rc = startOpener(folder, pid);
    if (rc == 0) return watchOpener(pid, folder, std::move(failed), openerVerdictTime_);
    if (rc != ENOENT) return failed(notOpened(folder) + ": cannot run xdg-open: " + std::strerror(rc));
#endif
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder)))) failed(notOpened(folder));
  }

  std::string osName() override {
#if defined(Q_OS_MACOS)
    return "mac os x";
#elif defined(Q_OS_WIN)
    return "windows";
#else
    return QSysInfo::kernelType().toLower().toStdString();
#endif
  }

  std::string settingsPath() override { return appBaseDir() + "/../setting.properties"; }

 private:
  std::chrono::milliseconds openerVerdictTime_;
};

}  // namespace

std::shared_ptr<Desktop> makeQtDesktop(std::chrono::milliseconds openerVerdictTime) {
  return std::make_shared<QtDesktop>(openerVerdictTime);
}

}  // namespace zov::ui
