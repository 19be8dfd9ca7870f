#include "app/crash_guard.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <new>
#include <stdexcept>
#include <thread>

#include "common/process_util.h"
#include "common/work_area.h"
#include "support/test_support.h"

namespace zov {
namespace {
namespace fs = std::filesystem;

// A destructor is noexcept: what leaves it reaches std::terminate, as a failed
// allocation does while a large document is freed.
void (*volatile gFailAnAllocation)() = [] { throw std::bad_alloc(); };
struct ThrowsWhenDestroyed {
  ~ThrowsWhenDestroyed() { gFailAnAllocation(); }
};

struct CrashCase {
  const char* name;
  std::function<void()> crash;
  const char* line;
};

int keptRunFolders() {
  int kept = 0;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(test::tempDir() + "/zov", ec))
    kept += fs::exists(entry.path() / "kept") ? 1 : 0;
  return kept;
}

// An error that nothing catches ends the process as a failed run: one line,
// exit code 255, the running tool stopped and the work files kept.
TEST(CrashGuard, AnUncaughtErrorEndsTheRunWithOneLine) {
  const CrashCase cases[] = {
      {"thread", [] { std::thread([] { throw std::runtime_error("lost"); }).join(); },
       "CrashGuard\tError:an unexpected error: lost: the run is stopped and its work files are kept\n"},
      {"destructor", [] { [[maybe_unused]] ThrowsWhenDestroyed guard; },
       "CrashGuard\tError:out of memory \\(std::bad_alloc\\): the run is stopped and its work files are kept\n"},
  };
  for (const auto& c : cases) {
    const std::string pidFile = test::makeScratchDir(std::string("crash_") + c.name) + "/tool.pid";
    const int keptBefore = keptRunFolders();
    EXPECT_EXIT(
        {
          ::dup2(STDERR_FILENO, STDOUT_FILENO);  // the log line, where the death test reads
          CrashGuard::install();
          WorkArea::runDir();
          std::thread([&] {
            (void)ProcessUtil::run({"/bin/sh", "-c", "echo $$ > " + pidFile + "; exec sleep 30"});
          }).detach();
          for (int i = 0; i < 500 && (!fs::exists(pidFile) || fs::file_size(pidFile) == 0); ++i) ::usleep(10000);
          c.crash();
        },
        testing::ExitedWithCode(255), c.line)
        << c.name;
    EXPECT_EQ(keptRunFolders(), keptBefore + 1) << c.name;
    const int tool = std::stoi(test::readFile(pidFile));
    EXPECT_NE(::kill(tool, 0), 0) << c.name << ": the tool still runs";
  }
}

}  // namespace
}  // namespace zov
