/*
 * Gives the test process its own temporary folder and the helpers that work inside it. main
 * creates the folder, stores its path in gTempDir and TMPDIR, runs the tests and removes it
 * afterwards, so tempDir and makeScratchDir give a useful path only once main has come that far.
 */
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "common/tool_pause.h"

namespace zov::test {
namespace fs = std::filesystem;
namespace {

// A variable set to empty text counts as unset and gives the fallback.
std::string envOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v && *v ? v : fallback;
}

std::string gTempDir;

}  // namespace

const std::string& tempDir() { return gTempDir; }

std::string makeScratchDir(std::string_view name) {
  const fs::path dir = fs::path(gTempDir) / "scratch" / std::string(name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir.string();
}

std::string sourceDir() { return envOr("ZOV_SOURCE_DIR", ZOV_SOURCE_DIR_DEFAULT); }
std::string buildDir() { return envOr("ZOV_BUILD_DIR", ZOV_BUILD_DIR_DEFAULT); }
std::string fixturePath(std::string_view name) { return sourceDir() + "/tests/fixtures/" + std::string(name); }

CommandResult runShell(const std::string& command) {
  CommandResult result;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return result;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) result.output.append(buf, n);
  const int status = ::pclose(pipe);
  // A command ended by signal 9 gives 128 + 9 = 137, as shells report it.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace zov::test

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  const std::string root = zov::test::envOr("ZOV_TEST_TMP_ROOT", fs::temp_directory_path().string());
  fs::create_directories(root);
  std::string pattern = root + "/t-XXXXXX";
  // mkdtemp fills in the X's in place, so pattern holds the real path from here on.
  if (!::mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    return 2;
  }
  zov::test::gTempDir = pattern;
  ::setenv("TMPDIR", pattern.c_str(), 1);
  // The inputs' settling pause is shortened for this process and the programs it starts.
  ::setenv(zov::ToolPause::kShortenVariable, "0", 1);
  ::testing::InitGoogleTest(&argc, argv);
  const int rc = RUN_ALL_TESTS();
  std::error_code ec;
  // Any value, even an empty one, keeps the folder; a failed removal goes into ec and leaves the
  // test result as it is.
  if (!std::getenv("ZOV_KEEP_TEST_TMP")) fs::remove_all(pattern, ec);
  return rc;
}
