/*
 * Writes small products into scratch folders and checks that Md5Util::writeMd5 returns the digest
 * and stores the same text in md5.txt in the given folder. A product that is empty or unreadable,
 * or a digest file that cannot be written, gives an empty optional.
 */
#include <gtest/gtest.h>

#include "common/md5_util.h"
#include "support/test_support.h"

namespace zov {
namespace {

TEST(Md5Util, DigestsKnownTexts) {
  const std::pair<std::string, std::string> cases[] = {
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
      {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
  };
  const std::string dir = test::makeScratchDir("md5") + "/";
  for (const auto& [text, hex] : cases) {
    // Each round reuses both files, so a digest appended to md5.txt instead of replacing it would
    // fail from the second row on.
    test::writeFile(dir + "product.mp4", text);
    auto written = Md5Util::writeMd5(dir + "product.mp4", dir);
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(*written, hex);
    EXPECT_EQ(test::readFile(dir + "md5.txt"), hex);  // 32 lower-case digits, no line end
  }
}

TEST(Md5Util, EmptyOrMissingProductGivesNothing) {
  const std::string dir = test::makeScratchDir("md5-empty") + "/";
  test::writeFile(dir + "empty.mp4", "");
  EXPECT_FALSE(Md5Util::writeMd5(dir + "empty.mp4", dir).has_value());
  EXPECT_FALSE(Md5Util::writeMd5(dir + "missing.mp4", dir).has_value());
  EXPECT_FALSE(Md5Util::writeMd5(dir, dir).has_value());
  // readFile throws for a missing file, which shows that none of the three refusals left a digest
  // behind.
  EXPECT_THROW(test::readFile(dir + "md5.txt"), std::runtime_error);
}

// The caller sees only the missing digest; the trace names the file.
TEST(Md5Util, UnwritableDigestFileIsTraced) {
  const std::string dir = test::makeScratchDir("md5-unwritable") + "/";
  test::writeFile(dir + "product.mp4", "a");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(Md5Util::writeMd5(dir + "product.mp4", dir + "gone/").has_value());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Md5Util: writing " + dir + "gone/md5.txt failed\n");
}

}  // namespace
}  // namespace zov
