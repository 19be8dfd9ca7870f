// A file opened for reading at any offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/fd.h"
#include "common/result.h"

namespace zov::mp4edit {

class InputFile {
 public:
  // Opens a regular file; a folder or a missing file is an Error naming it.
  static Result<InputFile> open(const std::string& path);

  InputFile(InputFile&&) noexcept = default;
  InputFile& operator=(InputFile&&) = delete;

  const std::string& path() const { return path_; }
  std::uint64_t size() const { return size_; }

  // Reads exactly n bytes at `offset`; a file that ends sooner is an Error.
  Status readAt(std::uint64_t offset, void* buffer, std::size_t n) const;

 private:
  InputFile(Fd fd, std::string path, std::uint64_t size);
  Fd fd_;
  std::string path_;
  std::uint64_t size_ = 0;
};

}  // namespace zov::mp4edit
