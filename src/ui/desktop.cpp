/*
 * Carries out the window's desktop requests with Qt's message box, file dialogs and URL opener.
 * Both choosers pass their result through picked, which tells a cancelled dialog from a real path.
 * The class keeps no state between calls, and its callers see only the interface that
 * makeQtDesktop returns.
 */
#include "ui/desktop.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QSysInfo>
#include <QUrl>

#include "common/app_info.h"

namespace zov::ui {
namespace {

std::optional<std::string> picked(const QString& path) {
  // Has to come before QDir, which takes an empty path as the working folder and would turn a
  // cancelled dialog into a pick.
  if (path.isEmpty()) return std::nullopt;
  return QDir(path).absolutePath().toStdString();
}

class QtDesktop : public Desktop {
 public:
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

  bool openFolder(const std::string& folder, std::string& error) override {
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder)))) return true;
    error = "no file browser opened " + folder;
    return false;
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
};

}  // namespace

std::shared_ptr<Desktop> makeQtDesktop() { return std::make_shared<QtDesktop>(); }

}  // namespace zov::ui
