/*
 * Runs UI tests on real widgets without a display, with the desktop and the engine replaced by
 * recorders. One application object is set up before the tests and torn down after them. Each test
 * gets its own fakes, which outlive a reopened window, so their records add up over every
 * openWindow() in that test.
 */
#include "ui_test_support.h"

#include <QLabel>

#include "support/test_support.h"

namespace zov::ui::test {
namespace {

// The one application object of the test process, made before the first window.
class QtEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    // QApplication keeps references to argc and argv, so both must live as long as it does; hence
    // static.
    static int argc = 1;
    static char name[] = "ui_tests";
    static char* argv[] = {name, nullptr};
    // The real widgets, drawn without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app_ = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<QApplication> app_;
};

// Registered during static initialization, ahead of RUN_ALL_TESTS; googletest owns and deletes the
// environment.
[[maybe_unused]] testing::Environment* const gQt = testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

void FakeDesktop::showAlert(const std::string& message, const std::string& title) {
  alerts.emplace_back(message, title);
}

std::optional<std::string> FakeDesktop::chooseFile(QWidget* owner, const std::string& startFolder) {
  choosers.push_back({false, owner != nullptr, startFolder});
  // The pick is not used up: later choosers return it too until the test changes it.
  return nextPick;
}

std::optional<std::string> FakeDesktop::chooseFolder(QWidget* owner, const std::string& startFolder) {
  choosers.push_back({true, owner != nullptr, startFolder});
  return nextPick;
}

void FakeDesktop::openFolder(const std::string& folder, OpenFailed failed) {
  opened.push_back(folder);
  // The callback runs before openFolder returns.
  if (openFailure) failed(*openFailure);
}

void FakeEngine::start(std::shared_ptr<CommonArg> arg, std::shared_ptr<ConvertListener> listener) {
  std::lock_guard lock(mutex_);
  runs_.emplace_back(std::move(arg), std::move(listener));
}

std::size_t FakeEngine::startCount() {
  std::lock_guard lock(mutex_);
  return runs_.size();
}

std::shared_ptr<CommonArg> FakeEngine::arg(std::size_t i) {
  std::lock_guard lock(mutex_);
  // at() throws std::out_of_range unless i < startCount(); the returned copy stays valid after the
  // lock is released.
  return runs_.at(i).first;
}

std::shared_ptr<ConvertListener> FakeEngine::listener(std::size_t i) {
  std::lock_guard lock(mutex_);
  return runs_.at(i).second;
}

void WindowTest::SetUp() {
  dir_ = zov::test::makeScratchDir(testing::UnitTest::GetInstance()->current_test_info()->name());
  desktop_->settings = dir_ + "/setting.properties";
}

void WindowTest::TearDown() {
  // ui_ is null if the test opened no window.
  if (ui_) ui_->waitForRuns();
  ui_.reset();
}

void WindowTest::openWindow(bool realEngine) {
  if (ui_) ui_->waitForRuns();
  ui_.reset();
  ui_ = std::make_unique<ToolUI>(WindowSeams{realEngine ? nullptr : engine_, desktop_});
  ui_->start();
  // A failed ASSERT leaves only this function; the calling test goes on.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(ui_.get()));
}

bool WindowTest::waitFor(const std::function<bool()>& done, int timeoutMs) { return QTest::qWaitFor(done, timeoutMs); }

std::string WindowTest::status() const { return ui_->controls().statusLabel->text().toStdString(); }

void WindowTest::click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }

}  // namespace zov::ui::test
