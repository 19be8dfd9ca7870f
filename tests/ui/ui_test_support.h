// Fakes for the window's two seams, and one window per test on the real
// widgets, drawn offscreen.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ui/desktop.h"
#include "ui/engine_starter.h"
#include "ui/tool_ui.h"

namespace zov::ui::test {

// Records what the window asks of the desktop; choosers return the queued pick.
class FakeDesktop : public Desktop {
 public:
  void showAlert(const std::string& message, const std::string& title) override;
  std::optional<std::string> chooseFile(QWidget* owner, const std::string& startFolder) override;
  std::optional<std::string> chooseFolder(QWidget* owner, const std::string& startFolder) override;
  void openFolder(const std::string& folder, OpenFailed failed) override;
  std::string osName() override { return os; }
  std::string settingsPath() override { return settings; }

  struct Chooser {
    bool folder = false;
    bool owned = false;
    std::string start;
  };
  std::string os = "linux";
  std::string settings;
  std::optional<std::string> nextPick;
  std::vector<std::pair<std::string, std::string>> alerts;  // message, title
  std::vector<Chooser> choosers;
  std::vector<std::string> opened;
  std::optional<std::string> openFailure;  // the reason every opening fails with
};

// Captures every record and listener; a test reports through the listener itself.
class FakeEngine : public EngineStarter {
 public:
  void start(std::shared_ptr<CommonArg> arg, std::shared_ptr<ConvertListener> listener) override;
  void waitAll() override {}
  std::size_t startCount();
  std::shared_ptr<CommonArg> arg(std::size_t i);
  std::shared_ptr<ConvertListener> listener(std::size_t i);

 private:
  std::mutex mutex_;
  std::vector<std::pair<std::shared_ptr<CommonArg>, std::shared_ptr<ConvertListener>>> runs_;
};

class WindowTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A new window on the fakes (the settings file in this test's folder);
  // with realEngine, on AnimTool itself.
  void openWindow(bool realEngine = false);
  // Waits, at most timeoutMs, until done() holds; processes events meanwhile.
  static bool waitFor(const std::function<bool()>& done, int timeoutMs = 5000);
  std::string status() const;
  void click(QWidget* widget);

  std::string dir_;
  std::shared_ptr<FakeDesktop> desktop_ = std::make_shared<FakeDesktop>();
  std::shared_ptr<FakeEngine> engine_ = std::make_shared<FakeEngine>();
  std::unique_ptr<ToolUI> ui_;
};

}  // namespace zov::ui::test
