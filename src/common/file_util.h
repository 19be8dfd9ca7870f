// Small file operations shared by the modules.
#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <string_view>
#include <vector>

#include "common/fd.h"
#include "common/result.h"

namespace zov {

// Whether anything (file, folder, other) exists at the path. Trailing "/"
// do not count: "a.png/" names a.png.
bool pathExists(std::string_view path);

// A regular file opened for reading, and its length when opened.
struct OpenedFile {
  Fd fd;
  std::uint64_t size = 0;
};

// Opens a regular file for reading. A folder, anything else that is not a
// regular file (a FIFO, a device: it may never end) or an unopenable file is
// an Error that names the path and the reason; nothing blocks.
Result<OpenedFile> openRegularFile(std::string_view path);

// Opens a regular file, or a pipe (a FIFO, standard input fed by a pipe),
// for reading. A pipe's size is 0: only reading tells its length. A folder, a
// device, a socket or an unopenable file is an Error that names the path and
// the reason; nothing blocks, and a FIFO that no one writes to reads as empty.
Result<OpenedFile> openFileOrPipe(std::string_view path);

// The whole file. A folder, anything else that is not a regular file (a FIFO, a
// device), an unreadable file or one larger than maxBytes
// is an Error that names the path and the reason.
Result<std::vector<std::uint8_t>> readFileBytes(std::string_view path,
                                                std::uint64_t maxBytes = std::numeric_limits<std::uint64_t>::max());
// The rest of a file opened by openRegularFile, from its current offset; the
// same errors as readFileBytes, naming `path`.
Result<std::vector<std::uint8_t>> readOpenedFile(const OpenedFile& opened, std::string_view path,
                                                 std::uint64_t maxBytes = std::numeric_limits<std::uint64_t>::max());

// Writes the bytes to the file, replacing it; false when it cannot be written whole.
bool writeFileBytes(std::string_view path, std::span<const std::uint8_t> bytes);

}  // namespace zov
