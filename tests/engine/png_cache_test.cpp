/*
 * Runs PNGCache::cacheInput on small folders and checks the copies, the paths it rewrites in the
 * CommonArg, and what it logs. The input folder is copied first and then the mask folders, each
 * under its last name directly below the cache root. A result of 1 means success and -1 failure,
 * with an error line for the cause followed by one for the stage that failed. The cache folder and
 * the log recorder are shared by all tests here, so the recorder is cleared before each test and,
 * where a test checks several runs, between them.
 */
#include "inputs/png_cache.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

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
  // Creates a folder below user_ and fills it with files whose content is their own name, so a
  // copied file can be checked by reading it. The path returned has no trailing slash.
  std::string folderWith(const std::string& path, std::vector<std::string> files) {
    fs::create_directories(user_ + "/" + path);
    for (const auto& f : files) test::writeFile(user_ + "/" + path + "/" + f, f);
    return user_ + "/" + path;
  }
  // Adds a source and returns it for further settings. Use the reference before adding another
  // source, since the list may move its items when it grows.
  SrcEntry& source(const std::string& maskPath) {
    arg_.srcList.items.push_back(test::maskSource(maskPath));
    return arg_.srcList.items.back();
  }
  std::vector<std::string> errors() { return LogRecorder::instance().linesStartingWith("E PNGCache "); }

  std::string user_;
  CommonArg arg_;
};

TEST_F(PngCacheTest, CopiesTheInputAndMaskFoldersAndPointsTheSourcesAtTheCopies) {
  folderWith("anim", {"000.png", "001.png"});
  folderWith("anim/nested", {"x.txt"});
  folderWith("logo", {"000.png"});
  // The trailing slash is deliberate: the copy must still be named anim and not get an empty name.
  arg_.inputPngDirPath = user_ + "/anim/";
  source(user_ + "/logo");
  source("");
  ASSERT_EQ(PNGCache::cacheInput(arg_), 1);
  // Looked up only after both sources were added and cached. The first must now point into the
  // cache, the second had no mask folder and must stay empty.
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
  // Both runs share one cache root, so the first input would still be there if the second run had
  // not emptied it.
  EXPECT_FALSE(fs::exists(PNGCache::cacheRoot(false) + "/first"));
}

TEST_F(PngCacheTest, NameClashesFailTheMaskCopy) {
  arg_.inputPngDirPath = folderWith("a/frames", {"000.png"});
  // Both folders end in frames and so would land in the same place in the cache. The input is
  // copied first, which makes the mask copy the one that fails.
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
  // A failure is not rolled back: the first source already points at its copy, while the second
  // keeps the user's path.
  EXPECT_EQ(shared.srcList.items[0].maskPath, PNGCache::cacheRoot(false) + "/masks");
  EXPECT_EQ(shared.srcList.items[1].maskPath, masks);
}

// A FIFO, a socket or a link to a device cannot be copied; no frame is read from one.
TEST_F(PngCacheTest, SpecialFilesBesideTheFramesAreLeftOutWithAWarning) {
  struct Case {
    const char* name;
    // The words the log uses for this kind of file, article included.
    const char* kind;
    std::function<bool(const std::string&)> make;
  } cases[] = {
      {"fifo", "a FIFO", [](const std::string& p) { return ::mkfifo(p.c_str(), 0600) == 0; }},
      {"socket", "a socket",
       [](const std::string& p) {
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         // The path must leave room for a terminating zero, which the zeroed address provides,
         // since copy writes none.
         if (fd < 0 || p.size() >= sizeof address.sun_path) return false;
         p.copy(address.sun_path, p.size());
         // bind creates the socket's file, and that stays in the folder after the descriptor is
         // closed.
         const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
         ::close(fd);
         return bound;
       }},
      {"null", "a link to a character device",
       [](const std::string& p) { return ::symlink("/dev/null", p.c_str()) == 0; }},
  };
  for (const auto& c : cases) {
    LogRecorder::instance().clear();
    const std::string input = folderWith(std::string("beside_") + c.name, {"000.png"});
    ASSERT_TRUE(c.make(input + "/" + c.name)) << c.name;
    arg_.inputPngDirPath = input;
    ASSERT_EQ(PNGCache::cacheInput(arg_), 1) << c.name;
    const std::string copy = PNGCache::cacheRoot(false) + "/beside_" + c.name;
    EXPECT_TRUE(fs::exists(copy + "/000.png")) << c.name;
    // symlink_status looks at the entry itself, so a copied link would be found whatever it points
    // to.
    EXPECT_FALSE(fs::exists(fs::symlink_status(copy + "/" + c.name))) << c.name;
    EXPECT_TRUE(LogRecorder::instance().contains("W PNGCache " + input + "/" + c.name + " is " + c.kind +
                                                 ", not a regular file; it is left out of the copy"))
        << c.name << "\n"
        << LogRecorder::instance().text();

    // Named as a frame, it is one that cannot be read.
    LogRecorder::instance().clear();
    // The same kind of file under a frame's name must fail the whole conversion instead of being
    // skipped, as a frame would be missing. The first special file is still in the folder and
    // doesn't stop the copy.
    ASSERT_TRUE(c.make(input + "/001.png")) << c.name;
    EXPECT_EQ(PNGCache::cacheInput(arg_), -1) << c.name;
    ASSERT_FALSE(errors().empty()) << c.name;
    EXPECT_EQ(errors()[0], "E PNGCache [copyInputPngDir] e:CacheError: the frame " + input + "/001.png is " + c.kind +
                               ", not a regular file");
  }
}

TEST_F(PngCacheTest, AMaskFolderThatIsTheInputFolderIsNamedAsSuch) {
  arg_.inputPngDirPath = folderWith("anim", {"000.png"});
  // The mask path ends in a slash and the input path doesn't, yet they must be seen as one folder.
  // The message quotes the path as it was given, with the slash.
  source(user_ + "/anim/").srcTag = "logo";
  EXPECT_EQ(PNGCache::cacheInput(arg_), -1);
  const auto lines = errors();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            "E PNGCache [copySrcMaskDir] e:CacheError: the mask folder of dynamic item \"logo\" is the "
            "input folder itself: " +
                user_ + "/anim/");
  EXPECT_EQ(lines[1], "E PNGCache copy input src png dir failed!");
}

TEST_F(PngCacheTest, AMissingInputFolderFails) {
  arg_.inputPngDirPath = user_ + "/none";
  EXPECT_EQ(PNGCache::cacheInput(arg_), -1);
  const auto lines = errors();
  ASSERT_EQ(lines.size(), 2u);
  // rfind with position 0 tests only the beginning, which leaves the rest of the message open
  // here.
  EXPECT_EQ(lines[0].rfind("E PNGCache [copyInputPngDir] e:", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1], "E PNGCache copy input png dir failed!");
}

// Each failure goes once to standard error, as "<step>: <message>", and once
// to the log with the kind of the failure before the message.
TEST_F(PngCacheTest, AFailureIsTracedAndLoggedWithItsKind) {
  struct Case {
    const char* name;
    std::function<void(CommonArg&)> setUp;
    std::string step;
    std::string kind;
    // A function, because it is called only after the run, when the cache root and the copied
    // paths are settled.
    std::function<std::string()> message;
  };
  const std::string clash = user_ + "/clash";
  const Case cases[] = {
      {"unset input", [](CommonArg& arg) { arg.inputPngDirPath.reset(); }, "[copyInputPngDir]", "PathError",
       [] { return std::string("the input path is not set: inputPngDirPath"); }},
      {"missing input", [&](CommonArg& arg) { arg.inputPngDirPath = user_ + "/none"; }, "[copyInputPngDir]",
       "CacheError", [&] { return "no such folder: " + user_ + "/none"; }},
      {"input holding the cache", [](CommonArg& arg) { arg.inputPngDirPath = test::tempDir(); }, "[copyInputPngDir]",
       "CacheError",
       [] { return "the folder contains the PNG cache " + PNGCache::cacheRoot(false) + ": " + test::tempDir(); }},
      {"masks copied twice",
       [&](CommonArg& arg) {
         arg.inputPngDirPath = folderWith("clash/anim", {"000.png"});
         const std::string masks = folderWith("clash/masks", {"000.png"});
         arg.srcList.items = {test::maskSource(masks), test::maskSource(masks)};
       },
       "[copySrcMaskDir]", "FileSystemError",
       [&] {
         // This wording is the standard library's own for a filesystem_error with two paths: the
         // source, then the existing target.
         const std::string copy = PNGCache::cacheRoot(false) + "/masks/000.png";
         return "filesystem error: cannot copy file: File exists [" + clash + "/masks/000.png] [" + copy + "]";
       }},
  };
  for (const Case& c : cases) {
    LogRecorder::instance().clear();
    CommonArg arg;
    arg.resMediaType = kResPng;
    c.setUp(arg);
    testing::internal::CaptureStderr();
    EXPECT_EQ(PNGCache::cacheInput(arg), -1) << c.name;
    const std::string trace = testing::internal::GetCapturedStderr();
    const std::string message = c.message();
    // The whole capture is compared, so a second trace or any other output would fail the test.
    // The log line differs from it by the kind put before the message.
    EXPECT_EQ(trace, "PNGCache " + c.step + ": " + message + "\n") << c.name;
    ASSERT_FALSE(errors().empty()) << c.name;
    EXPECT_EQ(errors()[0], "E PNGCache " + c.step + " e:" + c.kind + ": " + message) << c.name;
  }
}

TEST_F(PngCacheTest, DotsInThePathAreResolvedFirst) {
  folderWith("anim/sub", {"000.png"});
  // Taken literally, the last name of this path would be two dots. Resolved, it is anim, and the
  // copy holds sub as an ordinary subfolder.
  arg_.inputPngDirPath = user_ + "/anim/sub/..";
  ASSERT_EQ(PNGCache::cacheInput(arg_), 1);
  EXPECT_EQ(arg_.getFramesDir(), PNGCache::cacheRoot(false) + "/anim/");
  EXPECT_TRUE(fs::exists(PNGCache::cacheRoot(false) + "/anim/sub/000.png"));
}

TEST_F(PngCacheTest, FoldersHoldingOrInsideTheCacheAreRefusedBeforeTheCleanUp) {
  const std::string root = PNGCache::cacheRoot(true);
  // A marker from an earlier run. If it is still there after a refusal, the check came before the
  // cache was emptied.
  test::writeFile(root + "/old/000.png", "old");
  // Two folders that hold the cache and two ways to name one inside it, the last through dots.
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
  // Here the input is fine and only the mask folder holds the cache. The marker must survive this
  // too, so the mask folders have to be checked before the clean-up as well.
  source(test::tempDir());
  EXPECT_EQ(PNGCache::cacheInput(arg_), -1);
  EXPECT_EQ(errors().back(), "E PNGCache copy input src png dir failed!");
  EXPECT_TRUE(fs::exists(root + "/old/000.png"));
}

}  // namespace
}  // namespace zov
