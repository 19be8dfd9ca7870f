// Reading the converter stand-in's products, which are zip archives.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace zov::test {

// The entries of a zip archive, in stored order, with their bytes; a test
// failure is recorded when the archive cannot be read.
std::vector<std::pair<std::string, std::string>> readZipEntries(const std::string& path);

}  // namespace zov::test
