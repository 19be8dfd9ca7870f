/*
 * Every read goes through one open helper, which checks the file's type on the descriptor it has
 * just opened and hands that descriptor on with the length. The whole-file reader then drains it
 * in chunks under a byte limit. Read failures come back as Error text, while the existence check
 * and the writer answer only with a bool.
 */
#include "common/file_util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include "common/fd.h"

namespace zov {

// The root "/" keeps its slash. stat follows symbolic links, so a link whose target is gone counts
// as absent.
bool pathExists(std::string_view path) {
  std::string text(path);
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  struct stat st {};
  return !text.empty() && text.find('\0') == std::string::npos && ::stat(text.c_str(), &st) == 0;
}

namespace {

// Opened without blocking: opening a FIFO would otherwise wait for a writer
// before the type could be checked. A FIFO without a writer then reads as
// empty instead of waiting for one.
Result<OpenedFile> openForReading(std::string_view path, bool pipesToo) {
  const std::string file(path);
  // c_str() would end at an embedded NUL, and a different, shorter path would be opened.
  if (file.empty() || file.find('\0') != std::string::npos)
    return Error{"cannot read a file from the path \"" + file + "\""};
  Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.valid()) return Error{"cannot open " + file + ": " + std::strerror(errno)};
  struct stat st {};
  // Asked of the descriptor, not the path, so the file checked is the file read even if the path
  // is replaced meanwhile.
  if (::fstat(fd.get(), &st) != 0) return Error{"cannot read " + file + ": " + std::strerror(errno)};
  if (S_ISDIR(st.st_mode)) return Error{"cannot read " + file + ": " + std::strerror(EISDIR)};
  // A device or a socket may never end.
  if (pipesToo && !S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode))
    return Error{"cannot read " + file + ": not a regular file or a pipe"};
  if (!pipesToo && !S_ISREG(st.st_mode)) return Error{"cannot read " + file + ": not a regular file"};
  ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  return OpenedFile{std::move(fd), S_ISREG(st.st_mode) ? std::uint64_t(st.st_size) : 0};
}

}  // namespace

Result<OpenedFile> openRegularFile(std::string_view path) { return openForReading(path, false); }

Result<OpenedFile> openFileOrPipe(std::string_view path) { return openForReading(path, true); }

Result<std::vector<std::uint8_t>> readFileBytes(std::string_view path, std::uint64_t maxBytes) {
  auto opened = openRegularFile(path);
  if (!opened) return opened.error();
  return readOpenedFile(*opened, path, maxBytes);
}

Result<std::vector<std::uint8_t>> readOpenedFile(const OpenedFile& opened, std::string_view path,
                                                 std::uint64_t maxBytes) {
  const std::string file(path);
  const Fd& fd = opened.fd;
  if (opened.size > maxBytes) return Error{file + " is larger than " + std::to_string(maxBytes) + " bytes"};
  std::vector<std::uint8_t> bytes;
  // Only a hint: the loop reads to the end of the file whatever the size said.
  if (opened.size > 0) bytes.reserve(std::size_t(opened.size));
  std::uint8_t chunk[1 << 16];
  for (;;) {
    // Reading moves the descriptor's offset, so a second call on the same file finds nothing left.
    // With maxBytes 100000, a file grown from 70000 to 120000 bytes passes at 65536 and fails on
    // the next chunk.
    const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error{"cannot read " + file + ": " + std::strerror(errno)};
    }
    // A file that grows while it is read is held to the same bound.
    if (bytes.size() + std::size_t(n) > maxBytes)
      return Error{file + " is larger than " + std::to_string(maxBytes) + " bytes"};
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  return bytes;
}

bool writeFileBytes(std::string_view path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(std::string(path), std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a late write error, such as a full disk, shows in the state
  // tested next.
  out.close();
  return static_cast<bool>(out);
}

}  // namespace zov
