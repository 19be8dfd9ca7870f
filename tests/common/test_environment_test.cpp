#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace zov {
namespace {

// Under ctest every variable of the test environment arrives, not only the first;
// a test program started by hand has none of them and falls back to its defaults.
TEST(TestEnvironment, CtestGivesEveryVariable) {
  if (!std::getenv("ZOV_TEST_TMP_ROOT")) GTEST_SKIP() << "not started by ctest";
  for (const char* name : {"ZOV_BUILD_DIR", "ZOV_SOURCE_DIR"}) {
    const char* value = std::getenv(name);
    ASSERT_NE(value, nullptr) << name;
    EXPECT_TRUE(std::filesystem::is_directory(value)) << name << "=" << value;
  }
}

}  // namespace
}  // namespace zov
