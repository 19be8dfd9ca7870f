/*
 * Checks how a batch picks its files and how convertFiles works through them. The first tests use
 * real scratch folders for the listing, the suffixes and the path check. The loop tests pass
 * convertFiles a BatchGate and two steps, one that announces a file and one that starts it. The
 * gate is then released from another thread, from inside the start step, or not at all, and each
 * test that gets a result also checks that the gate ends up clear.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "support/test_support.h"
#include "ui/batch_conversion.h"
#include "ui/input_types.h"

namespace zov::ui {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Reduces paths to file names and sorts them, so the tests do not depend on the order in which a
// folder is listed.
std::vector<std::string> sortedNames(const std::vector<std::string>& paths) {
  std::vector<std::string> names;
  for (const auto& p : paths) names.push_back(fs::path(p).filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Runs fn on a thread of its own; a loop that waits forever ends the test program instead of hanging it.
BatchResult runBounded(const std::function<BatchResult()>& fn) {
  // The detached thread shares ownership of the task, so the task outlives this function if need
  // be. An exception thrown by fn travels through the future and is rethrown by get().
  auto task = std::make_shared<std::packaged_task<BatchResult()>>(fn);
  auto result = task->get_future();
  std::thread([task] { (*task)(); }).detach();
  if (result.wait_for(10s) != std::future_status::ready) {
    ADD_FAILURE() << "the batch loop did not end";
    // Returning is no option here: the stuck thread still uses the caller's gate and steps by
    // reference, and these would be destroyed under it.
    std::abort();
  }
  return result.get();
}

TEST(BatchFiles, TheSuffixPicksEntriesExactlyAndOneLevelDeep) {
  const std::string dir = test::makeScratchDir("batch-pick");
  for (const char* name : {"a.svga", "b.svga", "c.png", "A.SVGA", "a.svga.bak"}) test::writeFile(dir + "/" + name, "x");
  // A folder whose name ends in the suffix is listed too, because the name decides and not the
  // kind of entry. The file inside "sub" is not found.
  fs::create_directories(dir + "/x.svga");
  fs::create_directories(dir + "/sub");
  test::writeFile(dir + "/sub/d.svga", "x");
  const auto entries = listBatchEntries(dir, inputType(kResSvga)->batchSuffix);
  ASSERT_TRUE(entries.has_value());
  EXPECT_EQ(sortedNames(*entries), (std::vector<std::string>{"a.svga", "b.svga", "x.svga"}));
  for (const auto& e : *entries) EXPECT_EQ(fs::path(e).parent_path(), fs::path(dir));

  const std::string upper = test::makeScratchDir("batch-upper");
  test::writeFile(upper + "/A.SVGA", "x");
  // No match gives an empty list, while a missing folder or a path to a file gives nullopt, so a
  // caller can tell the two apart.
  EXPECT_EQ(listBatchEntries(upper, ".svga"), std::vector<std::string>{});
  EXPECT_EQ(listBatchEntries(dir + "/missing", ".svga"), std::nullopt);
  EXPECT_EQ(listBatchEntries(dir + "/a.svga", ".svga"), std::nullopt);
}

TEST(BatchFiles, SuffixPerResourceType) {
  const std::pair<std::int32_t, std::string_view> suffixes[] = {
      {1, ""}, {2, ".svga"}, {3, ".webp"}, {4, ".qaz"}, {5, ".json"}};
  for (auto [type, suffix] : suffixes) {
    ASSERT_NE(inputType(type), nullptr) << type;
    EXPECT_EQ(inputType(type)->batchSuffix, suffix) << type;
  }
  for (std::int32_t outside : {0, 6, -1}) EXPECT_EQ(inputType(outside), nullptr) << outside;
  EXPECT_TRUE(SuffixFilter(".json").accept("", "x.json"));
  EXPECT_FALSE(SuffixFilter(".json").accept("", "x.JSON"));
}

// An empty or missing path gets the same alert as a path of the wrong kind. Spaces are not
// trimmed, so a valid path with one added is refused.
TEST(InputPathCheck, FolderModeWantsAFolderAndFileModeAFile) {
  const std::string dir = test::makeScratchDir("path-check");
  const std::string file = dir + "/clip.svga";
  test::writeFile(file, "x");
  const PathAlert folderAlert{"Batch processing, the path must be a directory.", "warming"};
  const PathAlert fileAlert{"No batch processing, the path must be a file.", "Warning"};
  struct Case {
    std::string path;
    bool folderMode;
    std::optional<PathAlert> expected;
  };
  const std::vector<Case> cases{
      {dir, true, std::nullopt},          {file, true, folderAlert},      {"", true, folderAlert},
      {dir + "/none", true, folderAlert}, {" " + dir, true, folderAlert},  // taken as typed
      {file, false, std::nullopt},        {dir, false, fileAlert},        {"", false, fileAlert},
      {file + " ", false, fileAlert},
  };
  for (const auto& c : cases) EXPECT_EQ(checkInputPath(c.path, c.folderMode), c.expected) << c.path << c.folderMode;
}

// A fake conversion that finishes later from another thread, like the engine's last worker.
struct LateEngine {
  // Guards events, which the loop's thread and the workers both append to.
  std::mutex mutex;
  std::vector<std::string> events;
  std::atomic<int> running{0};
  std::atomic<int> overlaps{0};
  std::vector<std::thread> workers;
  std::vector<std::string> failing;

  void note(const std::string& e) {
    std::lock_guard lock(mutex);
    events.push_back(e);
  }
  // Returns at once, as a real asynchronous start would. The outcome arrives later through
  // gate.release on the worker thread.
  FileStart start(BatchGate& gate, const std::string& file, bool isLast) {
    // fetch_add gives the count before the increment, so anything but 0 means that the previous
    // file was still being converted.
    if (running.fetch_add(1) != 0) ++overlaps;
    note("start " + file + (isLast ? " last" : ""));
    const bool fails = std::find(failing.begin(), failing.end(), file) != failing.end();
    workers.emplace_back([this, &gate, file, fails] {
      std::this_thread::sleep_for(30ms);
      note("done " + file);
      --running;
      // Must come last. Releasing lets the loop start the next file, so an earlier release could
      // put "start b" ahead of "done a" or count an overlap that was not there.
      gate.release(!fails);
    });
    return FileStart::kStarted;
  }
  // The workers use this object and the gate, so they must finish first. The gate has to be
  // declared before the engine, as in the test below, so that it is destroyed after it.
  ~LateEngine() {
    for (auto& w : workers) w.join();
  }
};

TEST(BatchLoop, ConvertsOneFileAfterAnotherAndGoesOnAfterAFailure) {
  BatchGate gate;
  LateEngine engine;
  engine.failing = {"b"};
  std::vector<std::string> announced;
  const BatchSteps steps{[&](const std::string& f) { announced.push_back(f); },
                         [&](const std::string& f, bool last) { return engine.start(gate, f, last); }};
  const BatchResult result = runBounded([&] { return convertFiles({"a", "b", "c"}, gate, steps); });
  EXPECT_EQ(engine.events,
            (std::vector<std::string>{"start a", "done a", "start b", "done b", "start c last", "done c"}));
  EXPECT_EQ(engine.overlaps, 0);
  EXPECT_EQ(announced, (std::vector<std::string>{"a", "b", "c"}));
  // Of three files only "b" fails, which gives 2 delivered and 1 failed. "c" is still converted
  // after the failure.
  EXPECT_EQ(result.delivered, 2);
  EXPECT_EQ(result.failed, 1);
  EXPECT_FALSE(result.everyFileDelivered());
  EXPECT_FALSE(gate.isBusy());
}

TEST(BatchLoop, ReleaseBeforeTheWaitDoesNotLeaveTheLoopWaiting) {
  BatchGate gate;
  int converted = 0;
  // The converter road: the listener runs inside the conversion call.
  const BatchSteps steps{[](const std::string&) {},
                         [&](const std::string&, bool) {
                           ++converted;
                           // The release comes before the loop has begun to wait. A gate that only
                           // woke threads already waiting would lose it, and runBounded would end
                           // the program after 10 seconds.
                           gate.release(true);
                           return FileStart::kStarted;
                         }};
  const BatchResult result = runBounded([&] { return convertFiles({"a.qaz", "b.qaz"}, gate, steps); });
  EXPECT_EQ(converted, 2);
  EXPECT_TRUE(result.everyFileDelivered());
}

TEST(BatchLoop, AFileStoppedBeforeItsEngineEndsTheBatchWithoutWaiting) {
  BatchGate gate;
  std::vector<std::string> tried;
  const BatchSteps steps{[](const std::string&) {},
                         [&](const std::string& f, bool) {
                           tried.push_back(f);
                           // Nothing will release the gate for this file, so the loop must not
                           // wait for it. It also must not go on to "b", and the gate must be
                           // cleared without a release.
                           return FileStart::kStopped;
                         }};
  const BatchResult result = runBounded([&] { return convertFiles({"a", "b"}, gate, steps); });
  EXPECT_EQ(tried, std::vector<std::string>{"a"});
  EXPECT_TRUE(result.stopped);
  EXPECT_FALSE(result.everyFileDelivered());
  EXPECT_FALSE(gate.isBusy());
}

TEST(BatchLoop, AnExceptionFromAConversionLeavesTheFlagClear) {
  BatchGate gate;
  const BatchSteps steps{[](const std::string&) {},
                         [](const std::string&, bool) -> FileStart { throw std::runtime_error("no name"); }};
  // The exception has to reach the caller, and the gate must be cleared on the way out. A flag
  // left set would make the gate look busy with no conversion running.
  EXPECT_THROW(convertFiles({"a"}, gate, steps), std::runtime_error);
  EXPECT_FALSE(gate.isBusy());
}

}  // namespace
}  // namespace zov::ui
