/*
 * Opens a regular file and reads exact byte ranges from it, with the size taken once at opening.
 */
#include "input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace zov::mp4edit {

Result<InputFile> InputFile::open(const std::string& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return Error{"cannot open " + path + ": " + std::strerror(errno)};
  struct stat info {};
  // Asks the open descriptor rather than the path, so type and size belong to the very file that
  // will be read.
  if (::fstat(fd.get(), &info) != 0) return Error{"cannot read " + path + ": " + std::strerror(errno)};
  if (!S_ISREG(info.st_mode)) return Error{"cannot read " + path + ": not a regular file"};
  return InputFile(std::move(fd), path, std::uint64_t(info.st_size));
}

InputFile::InputFile(Fd fd, std::string path, std::uint64_t size)
    : fd_(std::move(fd)), path_(std::move(path)), size_(size) {}

Status InputFile::readAt(std::uint64_t offset, void* buffer, std::size_t n) const {
  char* p = static_cast<char*>(buffer);
  while (n > 0) {
    // pread leaves the file position alone, so reads may come in any order. It may return fewer
    // bytes than asked, hence the loop.
    const ssize_t got = ::pread(fd_.get(), p, n, off_t(offset));
    if (got < 0) {
      if (errno == EINTR) continue;
      return Error{"cannot read " + path_ + ": " + std::strerror(errno)};
    }
    // A file that shrank keeps giving 0 here, so without this the loop would not end.
    if (got == 0) return Error{"cannot read " + path_ + ": the file ended early at offset " + std::to_string(offset)};
    p += got;
    n -= std::size_t(got);
    offset += std::uint64_t(got);
  }
  return okStatus();
}

}  // namespace zov::mp4edit
