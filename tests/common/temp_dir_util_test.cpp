/*
 * Checks how paths are normalised as text and how the work folders below the temporary root are
 * named, made, emptied and removed. The folder tests work on the real file system: they plant
 * files and links below zovRoot() or in a scratch folder, call the code and look at what is left.
 * Several of them share the folder that belongs to hello.svga, so each one first writes or
 * prepares the content it depends on.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "common/path_text.h"
#include "common/temp_dir_util.h"
#include "support/test_support.h"

namespace zov {
namespace {
namespace fs = std::filesystem;

// absolutePath drops doubled and trailing slashes and puts the current folder before a relative
// path, but keeps dots; resolvedPath folds them as text, so "/a/./b/../c/" gives "/a/c" although
// no such folder is needed.
TEST(PathText, NormalFormsAndNames) {
  EXPECT_EQ(absolutePath("/a//b/"), "/a/b");
  EXPECT_EQ(absolutePath("/a/./b/../c"), "/a/./b/../c");
  EXPECT_EQ(resolvedPath("/a/./b/../c/"), "/a/c");
  EXPECT_EQ(resolvedPath("/.."), "/");
  EXPECT_EQ(absolutePath("rel/x"), fs::current_path().string() + "/rel/x");
  EXPECT_EQ(lastElement("/w/frames/"), "frames");
  EXPECT_EQ(lastElement("/"), "");
  EXPECT_EQ(parentPath("/w/frames/"), "/w");
  EXPECT_EQ(parentPath("/hello.svga"), "/");
  EXPECT_EQ(parentPath("bare"), "");
  EXPECT_EQ(fileBaseName("/w/a.b.svga"), "a.b");
  EXPECT_THROW(fileBaseName("/w/none"), PathError);
  // The explicit length keeps the zero byte inside the string; a plain literal would end there and
  // pass as "/a".
  EXPECT_THROW(absolutePath(std::string("/a\0b", 4)), PathError);
}

TEST(TempDirUtil, RefusedBaseNamesTouchNothing) {
  const std::string z = TempDirUtil::zovRoot();
  test::writeFile(z + "/keep.txt", "x");
  // Without the extension these names are empty, "." and "..", so the work folder would be the
  // root itself or its parent, and cleaning it would take keep.txt along.
  for (const char* bad : {"/w/.svga", "/w/..svga", "/w/...svga"}) {
    EXPECT_THROW(TempDirUtil::prepareWorkDir(bad, true), PathError) << bad;
  }
  EXPECT_THROW(TempDirUtil::prepareWorkDir(std::string("/w/a\0b.svga", 11), true), PathError);
  EXPECT_TRUE(fs::exists(z + "/keep.txt"));
}

TEST(TempDirUtil, WorkDirIsMadeAfreshWhenCleaning) {
  const std::string z = TempDirUtil::zovRoot();
  test::writeFile(z + "/hello/old.png", "x");
  EXPECT_EQ(TempDirUtil::prepareWorkDir("/w/hello.svga", false), z + "/hello");
  EXPECT_TRUE(fs::exists(z + "/hello/old.png"));
  EXPECT_EQ(TempDirUtil::prepareWorkDir("/w/hello.svga", true), z + "/hello");
  EXPECT_TRUE(fs::is_directory(z + "/hello"));
  EXPECT_FALSE(fs::exists(z + "/hello/old.png"));
  EXPECT_EQ(TempDirUtil::svgaFramesDir("/w/hello.svga"), z + "/hello/zov_frames");
}

TEST(TempDirUtil, MaskFoldersStayInsideTheWorkFolder) {
  const std::string t = TempDirUtil::zovRoot();
  const std::string w = TempDirUtil::prepareWorkDir("/w/hello.svga", true);
  EXPECT_EQ(TempDirUtil::subDir("logo", w, "imgMask_"), w + "/imgMask_logo");
  EXPECT_TRUE(fs::is_directory(w + "/imgMask_logo"));
  EXPECT_EQ(TempDirUtil::subDir("a/b", w, "txtMask_"), w + "/txtMask_a/b");
  EXPECT_EQ(TempDirUtil::maskDir("/w/hello.svga", "logo", "imgMask_"), w + "/imgMask_logo");
  // The prefix is glued to the tag, so "/../../x" becomes imgMask_/../../x below the work folder
  // and resolves to x in the root. "/.." resolves to the work folder itself, which is refused as
  // well.
  for (const char* bad : {"/../../x", "/..", "x/../../..", "/../../../../etc"}) {
    EXPECT_THROW(TempDirUtil::subDir(bad, w, "imgMask_"), PathError) << bad;
  }
  EXPECT_FALSE(fs::exists(t + "/x"));
}

TEST(TempDirUtil, PngCacheNamesTheResolvedFolder) {
  const std::string z = TempDirUtil::zovRoot();
  EXPECT_EQ(TempDirUtil::pngCachedFramesDir("/x/anim/"), z + "/zov_frames/anim");
  EXPECT_EQ(TempDirUtil::pngCachedFramesDir("/x/anim/sub/.."), z + "/zov_frames/anim");
  EXPECT_THROW(TempDirUtil::pngCachedFramesDir("/"), PathError);
  EXPECT_THROW(TempDirUtil::pngCachedFramesDir("/x/.."), PathError);
}

// A clean of the work folder would take the input with it whether the input's path
// runs through the folder or its links lead there.
TEST(TempDirUtil, InputInsideItsWorkFolderIsSeenByTextAndByLinks) {
  const std::string outside = test::makeScratchDir("lies-in");
  const std::string work = TempDirUtil::prepareWorkDir("spin.webp", true);
  test::writeFile(outside + "/spin.webp", "x");
  test::writeFile(work + "/spin.webp", "x");
  // One link leads out of the work folder and one leads in, so the written path and its target
  // disagree in both directions; either of them being inside is enough.
  fs::create_directory_symlink(outside, work + "/out");
  fs::create_directory_symlink(work, outside + "/in");
  const struct {
    std::string input;
    bool inside;
  } cases[] = {
      {outside + "/spin.webp", false},
      {work + "/spin.webp", true},
      {TempDirUtil::zovRoot() + "/other/../spin/spin.webp", true},
      {work + "/out/spin.webp", true},    // the path runs through the folder, the target lies outside
      {outside + "/in/spin.webp", true},  // the path lies outside, the link leads into the folder
  };
  for (const auto& c : cases) EXPECT_EQ(TempDirUtil::liesInWorkDir(c.input), c.inside) << c.input;
}

TEST(TempDirUtil, DeleteDirRemovesLinksButNotTheirTargets) {
  const std::string dir = test::makeScratchDir("delete");
  test::writeFile(dir + "/outside/precious.txt", "x");
  test::writeFile(dir + "/tree/a/b.txt", "x");
  fs::create_directory_symlink(dir + "/outside", dir + "/tree/link");
  TempDirUtil::deleteDir(dir + "/tree");
  // symlink_status looks at the entry itself, so a leftover link would be noticed even if its
  // target were gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir + "/tree")));
  EXPECT_TRUE(fs::exists(dir + "/outside/precious.txt"));
  TempDirUtil::deleteDir(dir + "/nothing-here");  // silent
  TempDirUtil::deleteFile(dir + "/nothing-here");
}

}  // namespace
}  // namespace zov
