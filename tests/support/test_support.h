// Helpers shared by the test programs. Every test process runs with its own
// fresh TMPDIR, made by the test main before any code reads the temporary folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/test_files.h"

namespace zov::test {

// This process's private temporary folder (the value of TMPDIR).
const std::string& tempDir();

// A fresh, empty folder inside tempDir().
std::string makeScratchDir(std::string_view name);

// The source tree and the build tree.
std::string sourceDir();
std::string buildDir();
// tests/fixtures/<name>
std::string fixturePath(std::string_view name);

// Names each case of a parameterised test after its `name` field:
// INSTANTIATE_TEST_SUITE_P(Table, Suite, testing::ValuesIn(cases), test::caseName).
inline constexpr auto caseName = [](const auto& info) { return std::string(info.param.name); };

// Runs a command line through the shell (tests only), capturing stdout+stderr.
struct CommandResult {
  int exitCode = -1;
  std::string output;
};
CommandResult runShell(const std::string& command);

}  // namespace zov::test
