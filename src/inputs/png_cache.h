// The PNG input cache: a conversion of a folder of PNG frames never works on
// the user's folders. cacheInput copies the input folder and every dynamic
// source's mask folder into the one cache root Z/zov_frames (Z the run folder) and points
// the sources at the copies; everything after it reads the copies. The cache
// stays until the next PNG conversion recreates it. Log tag "PNGCache".
#pragma once

#include <string>
#include <string_view>

#include "common/common_arg.h"
#include "common/result.h"

namespace zov::PNGCache {

// The driver's first step for resource type 1, on the conversion thread.
// Deletes and recreates the cache root, copies the input folder, then the
// mask folders. 1 on success; -1 after logging the failure at error level
// ("[copyInputPngDir] e:" + reason, "copy input png dir failed!", or the
// "[copySrcMaskDir]" / "copy input src png dir failed!" pair), with the
// reason's trace on standard error. A folder that contains the cache root,
// or lies inside it, is refused before anything is deleted.
int cacheInput(CommonArg& arg);

// Z/zov_frames; with clean on it is deleted with its contents and made again.
std::string cacheRoot(bool clean);

// Copies arg.inputPngDirPath into root/<its name>. 1 or -1 (logged as above).
int copyInputPngDir(const CommonArg& arg, const std::string& root);

// Copies every source's non-empty maskPath into root/<its name> and sets
// maskPath to the copy (absolute, no trailing "/"). 1 or -1 (logged; a mask
// folder that is the input folder is named as such); sources copied before a
// failure keep their new maskPath.
int copySrcMaskDir(CommonArg& arg, const std::string& root);

// The tree walk of one copy: folders first, then their contents, in the order
// the file system lists them. Folders are created as needed; a file that
// already exists at the target fails the walk (nothing is replaced). A FIFO,
// a socket or a device (or a link to one) is left out with a warning that
// names it, unless it has a frame's name ("000.png"), which fails the walk.
class CopyDirVisitor {
 public:
  CopyDirVisitor(std::string target, std::string source);
  // The refusal as the log line gives it ("CacheError: " or "FileSystemError: "
  // and the message); what a file system call or a path rule throws on the
  // way passes through.
  Status walk() const;

 private:
  std::string target_;
  std::string source_;
};

}  // namespace zov::PNGCache
