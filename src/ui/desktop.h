// The window's one way to the desktop: alerts, choosers, opening a folder in
// the file browser, the operating system's name and where the settings live.
// Tests put a fake in place of the real one.
#pragma once

#include <chrono>
#include <functional>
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
  // Called with the reason when the folder could not be shown.
  using OpenFailed = std::function<void(const std::string& reason)>;
  // UI thread; returns at once. Shows the folder in the file browser. A failure
  // is reported through failed, there and then or later from another thread:
  // the opener may take a moment to give up.
  virtual void openFolder(const std::string& folder, OpenFailed failed) = 0;
  // The operating system's name, lower-cased.
  virtual std::string osName() = 0;
  // The settings file; asked anew at every load and save.
  virtual std::string settingsPath() = 0;
};

// How long an opener that cannot show the folder may take to say so: xdg-open
// with no program to show a folder ends with code 3 within 0.1 s as measured.
// One that still runs after this shows the folder itself (a file browser kept
// in the foreground), and however it ends is no failure.
inline constexpr std::chrono::milliseconds kOpenerVerdictTime{10000};

// Qt's dialogs; folders opened by xdg-open where the system has it (elsewhere
// by Qt's desktop services); the settings file in the folder above the base folder.
std::shared_ptr<Desktop> makeQtDesktop(std::chrono::milliseconds openerVerdictTime = kOpenerVerdictTime);

}  // namespace zov::ui
