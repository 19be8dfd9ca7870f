// Writes a zip archive from files and in-memory texts, in the given order.
#pragma once

#include <string>
#include <vector>

#include "common/result.h"

namespace zov::converter {

struct ArchiveEntry {
  std::string name;        // the entry's path inside the archive
  std::string sourceFile;  // copied in blocks when set ...
  std::string bytes;       // ... else these bytes
};

// Writes `target` as a zip archive of `entries`. The archive appears under its
// name only when complete; on failure nothing is left behind.
Status writeZipArchive(const std::string& target, const std::vector<ArchiveEntry>& entries);

}  // namespace zov::converter
