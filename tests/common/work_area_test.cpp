#include "common/work_area.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "common/temp_dir_util.h"
#include "support/test_support.h"

namespace zov {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The stop ends the process: each case runs in a process of its own.
class WorkAreaStopDeathTest : public testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Runs in the child: threads that keep making folders and writing files in the
// run folder, as the frame workers and the readers do, while the stop removes
// it. Ends the child with 0 when nothing of the run folder is left and a call
// made after the stop is still waiting.
[[noreturn]] void stopWhileWriting() {
  const std::string run = WorkArea::runDir();
  for (int k = 0; k < 4; ++k) {
    std::thread([run, k] {
      for (long n = 0;; ++n) {
        const std::string dir = run + "/w" + std::to_string(k) + "/frames";
        TempDirUtil::ensureDirs(dir);
        std::ofstream(dir + "/" + std::to_string(n % 64) + ".png") << "frame";
      }
    }).detach();
  }
  std::this_thread::sleep_for(20ms);
  WorkArea::removeForStop();
  // A front end that ends its run now must not end the process before the stop does.
  std::atomic<bool> keptReturned{false};
  std::thread([&] {
    WorkArea::keep();
    keptReturned = true;
  }).detach();
  std::this_thread::sleep_for(50ms);  // the writers go on meanwhile
  bool left = false;                  // the run folder, or what the stop moved aside
  for (const auto& entry : fs::directory_iterator(fs::path(run).parent_path()))
    left = left || entry.path().filename().string().rfind("run-", 0) == 0;
  if (left) std::fprintf(stderr, "a run folder is left\n");
  if (keptReturned) std::fprintf(stderr, "keep() returned during the stop\n");
  std::fflush(nullptr);
  // The writers would race a clean-up of what they keep making.
  if (left || keptReturned) std::_Exit(1);
  std::error_code ec;
  fs::remove_all(test::tempDir(), ec);  // this process's own temporary folder
  std::_Exit(0);
}

TEST_F(WorkAreaStopDeathTest, RunFolderStaysGoneWhileThreadsStillWrite) {
  EXPECT_EXIT(stopWhileWriting(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace zov
