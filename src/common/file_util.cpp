#include "common/file_util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace zov {

bool pathExists(std::string_view path) {
  std::string text(path);
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  struct stat st {};
  return !text.empty() && text.find('\0') == std::string::npos && ::stat(text.c_str(), &st) == 0;
}

Result<std::vector<std::uint8_t>> readFileBytes(std::string_view path, std::uint64_t maxBytes) {
  const std::string file(path);
  if (file.empty() || file.find('\0') != std::string::npos) return Error{"cannot read a file from the path \"" + file + "\""};
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Error{"cannot open " + file + ": " + std::strerror(errno)};
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return Error{"cannot read " + file + ": " + std::strerror(errno)};
  if (S_ISDIR(st.st_mode)) return Error{"cannot read " + file + ": " + std::strerror(EISDIR)};
  if (S_ISREG(st.st_mode) && std::uint64_t(st.st_size) > maxBytes)
    return Error{file + " is larger than " + std::to_string(maxBytes) + " bytes"};
  std::vector<std::uint8_t> bytes;
  if (S_ISREG(st.st_mode) && st.st_size > 0) bytes.reserve(std::size_t(st.st_size));
  std::uint8_t chunk[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error{"cannot read " + file + ": " + std::strerror(errno)};
    }
    // A file that grows while it is read (or a pipe) is held to the same bound.
    if (bytes.size() + std::size_t(n) > maxBytes) return Error{file + " is larger than " + std::to_string(maxBytes) + " bytes"};
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  return bytes;
}

}  // namespace zov
