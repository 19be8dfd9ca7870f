/*
 * Runs the PNG cache on small folder trees and checks the copies, the rewritten source paths, the
 * return value and the logged errors. Test folders are made below a scratch folder that plays the
 * user's part, and cacheInput copies them under the cache root by their last path element. It
 * returns 1 on success and -1 on failure. Since each run empties the cache, a test must inspect
 * its copies before starting another conversion.
 */
#include "inputs/png_cache.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/temp_dir_util.h"
#include "packing_test_util.h"
#include "support/test_support.h"

namespace zov {
namespace {

namespace fs = std::filesystem;
using test::LogRecorder;

class PngCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LogRecorder::instance().clear();
    user_ = test::makeScratchDir("user");
    arg_.resMediaType = kResPng;
  }
  std::string folderWith(const std::string& path, std::vector<std::string> files) {
    fs::create_directories(user_ + "/" + path);
    // Each file contains its own name, so reading a copy back shows which file it came from.
    for (const auto& f : files) test::writeFile(user_ + "/" + path + "/" + f, f);
    return user_ + "/" + path;
  }
  SrcEntry& source(const std::string& maskPath) {
    arg_.srcList.items.push_back(test::maskSource(maskPath));
    return arg_.srcList.items.back();
  }
  std::vector<std::string> errors() { return LogRecorder::instance().linesStartingWith("E PNGCache "); }

  std::string user_;
  CommonArg arg_;
};

// The trailing slash of the input must not yield an empty folder name. A source without a mask
// folder keeps its empty path and causes no error.
TEST_F(PngCacheTest, CopiesTheInputAndMaskFoldersAndPointsTheSourcesAtTheCopies) {
  folderWith("anim", {"000.png", "001.png"});
  folderWith("anim/nested", {"x.txt"});
  folderWith("logo", {"000.png"});
  arg_.inputPngDirPath = user_ + "/anim/";
  source(user_ + "/logo");
  source("");
  ASSERT_EQ(PNGCache::cacheInput(arg_), 1);
  const SrcEntry& withMask = arg_.srcList.items[0];
  const SrcEntry& without = arg_.srcList.items[1];

  const std::string root = PNGCache::cacheRoot(false);
  EXPECT_EQ(arg_.getFramesDir(), root + "/anim/");
  EXPECT_EQ(test::readFile(root + "/anim/001.png"), "001.png");
  EXPECT_EQ(test::readFile(root + "/anim/nested/x.txt"), "x.txt");
  EXPECT_EQ(withMask.maskPath, root + "/logo");
  EXPECT_TRUE(fs::exists(root + "/logo/000.png"));
  EXPECT_EQ(without.maskPath, "");
  EXPECT_TRUE(fs::exists(user_ + "/anim/000.png"));  // the user's folders are only read
}

TEST_F(PngCacheTest, EachConversionStartsFromAnEmptyCache) {
  arg_.inputPngDirPath = folderWith("first", {"000.png"});
  ASSERT_EQ(PNGCache::cacheInput(arg_), 1);
  CommonArg next;
  next.resMediaType = kResPng;
  next.inputPngDirPath = folderWith("second", {"000.png"});
  ASSERT_EQ(PNGCache::cacheInput(next), 1);
  EXPECT_FALSE(fs::exists(PNGCache::cacheRoot(false) + "/first"));
}

// Both folders end in "frames" and would land in the same cache folder, so the second copy fails
// instead of mixing their files. Two lines are logged: the cause, then the step that failed.
TEST_F(PngCacheTest, NameClashesFailTheMaskCopy) {
  arg_.inputPngDirPath = folderWith("a/frames", {"000.png"});
  source(folderWith("b/frames", {"000.png"}));
  EXPECT_EQ(PNGCache::cacheInput(arg_), -1);
  const auto lines = errors();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("E PNGCache [copySrcMaskDir] e:", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1], "E PNGCache copy input src png dir failed!");

  CommonArg shared;  // two sources on one mask folder clash on the second copy
  shared.resMediaType = kResPng;
  shared.inputPngDirPath = folderWith("c/anim", {"000.png"});
  const std::string masks = folderWith("c/masks", {"000.png"});
  shared.srcList.items = {test::maskSource(masks), test::maskSource(masks)};
  EXPECT_EQ(PNGCache::cacheInput(shared), -1);
  // A failure is not rolled back: the source copied first already points into the cache, while the
  // one that clashed keeps its original path.
  EXPECT_EQ(shared.srcList.items[0].maskPath, PNGCache::cacheRoot(false) + "/masks");
  EXPECT_EQ(shared.srcList.items[1].maskPath, masks);
}

TEST_F(PngCacheTest, AMissingInputFolderFails) {
  arg_.inputPngDirPath = user_ + "/none";
  EXPECT_EQ(PNGCache::cacheInput(arg_), -1);
  const auto lines = errors();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("E PNGCache [copyInputPngDir] e:", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1], "E PNGCache copy input png dir failed!");
}

// Taken literally, the last element would be "..". Resolved, the path ends in "anim", and the
// whole folder is copied with "sub" inside.
TEST_F(PngCacheTest, DotsInThePathAreResolvedFirst) {
  folderWith("anim/sub", {"000.png"});
  arg_.inputPngDirPath = user_ + "/anim/sub/..";
  ASSERT_EQ(PNGCache::cacheInput(arg_), 1);
  EXPECT_EQ(arg_.getFramesDir(), PNGCache::cacheRoot(false) + "/anim/");
  EXPECT_TRUE(fs::exists(PNGCache::cacheRoot(false) + "/anim/sub/000.png"));
}

// Emptying the cache first would delete such an input before it could be copied. The old file acts
// as a witness: its content must survive each refused call.
TEST_F(PngCacheTest, FoldersHoldingOrInsideTheCacheAreRefusedBeforeTheCleanUp) {
  const std::string root = PNGCache::cacheRoot(true);
  test::writeFile(root + "/old/000.png", "old");
  // The first two folders contain the cache, the third lies inside it, and the fourth is the third
  // written with dots.
  for (const std::string& input : {TempDirUtil::zovRoot(), test::tempDir(), root + "/old", root + "/old/../old"}) {
    LogRecorder::instance().clear();
    CommonArg arg;
    arg.resMediaType = kResPng;
    arg.inputPngDirPath = input;
    EXPECT_EQ(PNGCache::cacheInput(arg), -1) << input;
    EXPECT_EQ(errors().back(), "E PNGCache copy input png dir failed!");
    EXPECT_EQ(test::readFile(root + "/old/000.png"), "old") << input;
  }
  arg_.inputPngDirPath = folderWith("fine", {"000.png"});
  // The input folder is acceptable here, so the refusal comes from the mask folder alone. It too
  // must be checked before anything is deleted.
  source(test::tempDir());
  EXPECT_EQ(PNGCache::cacheInput(arg_), -1);
  EXPECT_EQ(errors().back(), "E PNGCache copy input src png dir failed!");
  EXPECT_TRUE(fs::exists(root + "/old/000.png"));
}

}  // namespace
}  // namespace zov
