/*
 * Writes bytes to an exclusively created temporary beside the target and renames it into place
 * once complete. createBeside() checks the target's name and opens the temporary, write() fills
 * it, and commit() syncs, closes and renames, in that order. The held descriptor doubles as the
 * mark that a temporary still needs removing, so the destructor cleans up what was not committed.
 * copyFileReplacing() runs this whole path for an existing source file.
 */
#include "common/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <utility>

#include "common/fd.h"

namespace zov {
namespace {

// Reads errno, which a later system call may overwrite; commit() therefore keeps this text before
// it cleans up.
std::string systemError() { return std::strerror(errno); }

// A fresh name beside the target, created exclusively. Created with 0666 so
// that the umask gives the product the permissions an ordinary create would;
// reading the umask by setting it would race with the process's other threads.
int createTemporary(const std::filesystem::path& folder, std::string& path) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937 random{std::random_device{}()};
  // The upper bound is inclusive and the array ends in a NUL: 63 elements minus 2 gives 61, the
  // index of "9".
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = ".zov-";
    for (int i = 0; i < 6; ++i) name += kLetters[pick(random)];
    path = (folder / name).string();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    // Only a name already taken leads to another attempt; any other failure returns at once with
    // errno left for the caller's message.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

Result<AtomicFile> AtomicFile::createBeside(const std::string& target) {
  const std::filesystem::path targetPath(target);
  const std::string name = targetPath.filename().string();
  if (name.empty() || name == "." || name == "..") return Error{"\"" + target + "\" does not name a file"};
  std::filesystem::path folder = targetPath.parent_path();
  // A bare name such as "a.mp4" has no parent path, so its temporary goes to the current folder.
  if (folder.empty()) folder = ".";
  std::string temporary;
  const int fd = createTemporary(folder, temporary);
  if (fd < 0) return Error{"cannot create a file in folder " + folder.string() + ": " + systemError()};
  return AtomicFile(Fd(fd), std::move(temporary), target);
}

AtomicFile::AtomicFile(Fd fd, std::string tempPath, std::string target)
    : fd_(std::move(fd)), tempPath_(std::move(tempPath)), target_(std::move(target)) {}

AtomicFile::~AtomicFile() { discard(); }

void AtomicFile::discard() {
  // A moved-from object holds no descriptor, so it must not unlink the file that its new owner is
  // still writing.
  if (!fd_.valid()) return;
  fd_.reset();
  ::unlink(tempPath_.c_str());
}

Status AtomicFile::write(const void* data, std::size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t written = ::write(fd_.get(), p, n);
    if (written < 0) {
      if (errno == EINTR) continue;
      return Error{"cannot write " + target_ + ": " + systemError()};
    }
    // The system may take fewer bytes than asked: if 4 of 10 are written, the next round offers
    // the remaining 6.
    p += written;
    n -= static_cast<std::size_t>(written);
  }
  return okStatus();
}

Status AtomicFile::commit() {
  if (!fd_.valid()) return Error{"cannot write " + target_ + ": already closed"};
  if (::fsync(fd_.get()) != 0) {
    const std::string reason = systemError();
    discard();
    return Error{"cannot write " + target_ + ": " + reason};
  }
  // Closed here rather than by the holder: a failing close is a failed write.
  if (::close(fd_.release()) != 0) {
    // release() has already emptied fd_, so discard() would do nothing from here on; the failure
    // paths unlink the temporary themselves.
    const std::string reason = systemError();
    ::unlink(tempPath_.c_str());
    return Error{"cannot write " + target_ + ": " + reason};
  }
  if (::rename(tempPath_.c_str(), target_.c_str()) != 0) {
    const std::string reason = systemError();
    ::unlink(tempPath_.c_str());
    return Error{"cannot create " + target_ + ": " + reason};
  }
  return okStatus();
}

Status copyFileReplacing(const std::string& source, const std::string& target) {
  const Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in.valid()) return Error{"cannot read " + source + ": " + systemError()};
  // Every early return below destroys out uncommitted, which removes the temporary and leaves the
  // target as it was.
  auto out = AtomicFile::createBeside(target);
  if (!out) return out.error();
  char buf[1 << 16];
  for (;;) {
    const ssize_t n = ::read(in.get(), buf, sizeof buf);
    if (n == 0) break;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Error{"cannot read " + source + ": " + systemError()};
    if (auto written = out->write(buf, std::size_t(n)); !written) return written.error();
  }
  return out->commit();
}

}  // namespace zov
