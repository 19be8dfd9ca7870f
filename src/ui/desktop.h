// The window's one way to the desktop: alerts, choosers, opening a folder in
// the file browser, the operating system's name and where the settings live.
// Tests put a fake in place of the real one.
#pragma once

#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace zov::ui {

class Desktop {
 public:
  virtual ~Desktop() = default;
  // UI thread. A modal warning alert with that window title and content, no header.
  virtual void showAlert(const std::string& message, const std::string& title) = 0;
  // UI thread. A chooser with no title and no filters, opening in startFolder
  // (the working folder when empty), attached to owner when given. The picked
  // path in absolute form, or nothing when cancelled.
  virtual std::optional<std::string> chooseFile(QWidget* owner, const std::string& startFolder) = 0;
  virtual std::optional<std::string> chooseFolder(QWidget* owner, const std::string& startFolder) = 0;
  // UI thread. Shows the folder in the file browser; false with a reason when that failed.
  virtual bool openFolder(const std::string& folder, std::string& error) = 0;
  // The operating system's name, lower-cased.
  virtual std::string osName() = 0;
  // The settings file; asked anew at every load and save.
  virtual std::string settingsPath() = 0;
};

// Qt's dialogs and desktop services; the settings file in the folder above the base folder.
std::shared_ptr<Desktop> makeQtDesktop();

}  // namespace zov::ui
