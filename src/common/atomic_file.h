// An output file that appears under its final name only when it is complete.
// The bytes go to a hidden temporary file beside the target (same folder, so
// the final rename never crosses file systems); commit() renames it over the
// target, and a file that is never committed is removed, so a failed or
// interrupted writer leaves neither a partial product nor a stray file, and an
// earlier file of that name stays whole until the new one is complete. A
// symbolic link at the target's name is replaced, never written through. The
// temporary name is short and does not grow with the target's, so every name
// the folder can hold can be written.
#pragma once

#include <cstddef>
#include <string>

#include "common/fd.h"
#include "common/result.h"

namespace zov {

class AtomicFile {
 public:
  // Creates the temporary file in the target's folder. Fails (naming the
  // folder) when that folder is missing or not writable.
  static Result<AtomicFile> createBeside(const std::string& target);

  AtomicFile(AtomicFile&& other) noexcept = default;
  AtomicFile& operator=(AtomicFile&&) = delete;
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  ~AtomicFile();

  // The open descriptor of the temporary file, for writers that need one.
  int fd() const { return fd_.get(); }
  const std::string& target() const { return target_; }

  // Writes all n bytes or fails with the reason.
  Status write(const void* data, std::size_t n);

  // Flushes to disk, closes and renames onto the target (replacing a file
  // already there). After a failure the temporary file is gone too.
  Status commit();

 private:
  AtomicFile(Fd fd, std::string tempPath, std::string target);
  void discard();

  Fd fd_;
  std::string tempPath_;
  std::string target_;
};

// Copies source to target through an AtomicFile. The error names the file and
// the system's reason ("No space left on device" on a full disk).
Status copyFileReplacing(const std::string& source, const std::string& target);

}  // namespace zov
