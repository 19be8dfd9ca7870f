// Both tools reach the tool folder of the build and install onto PATH.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/test_support.h"
#include "tool_run.h"

namespace zov::test {
namespace {

namespace fs = std::filesystem;

struct Tool {
  const char* name;
  const char* builtBinary;
};
const Tool kTools[] = {{"mp4edit", ZOV_MP4EDIT_BINARY}, {"ZADORedurivod", ZOV_CONVERTER_BINARY}};

TEST(ToolFolder, LinksBothToolsToTheBuiltPrograms) {
  for (const Tool& tool : kTools) {
    const fs::path linked = fs::path(buildDir()) / "mac" / tool.name;
    ASSERT_TRUE(fs::exists(linked)) << linked;
    EXPECT_TRUE(fs::equivalent(linked, tool.builtBinary)) << linked;
  }
}

TEST(ToolInstall, PutsBothToolsOnPath) {
  const std::string prefix = makeScratchDir("install-prefix");
  const ToolRun install =
      runTool({ZOV_CMAKE_COMMAND, "--install", buildDir(), "--component", "tools", "--prefix", prefix});
  ASSERT_EQ(install.exitCode, 0) << install.out << install.err;
  for (const Tool& tool : kTools) {
    const fs::path installed = fs::path(prefix) / "bin" / tool.name;
    ASSERT_TRUE(fs::is_regular_file(installed)) << installed;
    EXPECT_NE(fs::status(installed).permissions() & fs::perms::owner_exec, fs::perms::none);
    // Found by bare name once bin/ is on PATH; without arguments each prints its usage.
    const CommandResult run = runShell("PATH='" + prefix + "/bin' " + tool.name);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.output.find(std::string(tool.name) + ": usage:"), std::string::npos) << run.output;
  }
}

}  // namespace
}  // namespace zov::test
