// Running the built tools and ffmpeg from the tests, without a shell, with
// standard output and standard error kept apart.
#pragma once

#include <string>
#include <vector>

namespace zov::test {

struct ToolRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// argv[0] is a path or a name looked up on PATH.
ToolRun runTool(const std::vector<std::string>& argv);

// The names in a folder, sorted; empty when the folder is missing.
std::vector<std::string> listFolder(const std::string& folder);

// True when `text` is one line: non-empty, ending in its only line break.
bool isOneLine(const std::string& text);

}  // namespace zov::test
