#include "inputs/png_cache.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <system_error>

#include "common/log_util.h"
#include "common/path_text.h"
#include "common/temp_dir_util.h"
#include "common/thread_util.h"
#include "common/work_area.h"

namespace zov::PNGCache {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTag = "PNGCache";

// The kinds of failure the log line names before the message.
constexpr std::string_view kCacheError = "CacheError";
constexpr std::string_view kFileSystemError = "FileSystemError";
constexpr std::string_view kPathError = "PathError";

// A refusal of the copy as the log line gives it: its kind, ": ", its message,
// which ends at a NUL that an item's tag may hold, as it always has.
Error refusal(std::string_view kind, const std::string& message) {
  return Error{std::string(kind) + ": " + message.c_str()};
}

// The kind and message of what a file system call or a path rule threw, as
// the log line shows it.
std::string textForm(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const fs::filesystem_error& e) {
    return std::string(kFileSystemError) + ": " + e.what();
  } catch (const PathError& e) {
    return std::string(kPathError) + ": " + e.what();
  } catch (const std::exception& e) {
    return std::string("Error: ") + e.what();
  } catch (...) {
    return "Error: unknown";
  }
}

// A failed step, reported once: the message on standard error, kind and
// message in the log.
int failed(std::string_view label, const Error& error) {
  const std::string_view text = error.text;
  LogUtil::trace(std::string(kTag) + " " + std::string(label), text.substr(text.find(": ") + 2));
  LogUtil::logError(kTag, std::string(label) + " e:" + error.text);
  return -1;
}

// Returns -1 so that a catch block can log and leave in one statement.
int failed(std::string_view label, std::exception_ptr error) {
  printCaught(std::string(kTag) + " " + std::string(label), error);
  LogUtil::logError(kTag, std::string(label) + " e:" + textForm(error));
  return -1;
}

// Runs one step of the cache: 1 when it went through, else -1 after its
// failure, returned or thrown by a library call on the way, is reported.
int reportedStep(std::string_view label, const std::function<Status()>& step) {
  Status done = okStatus();
  try {
    done = step();
  } catch (...) {
    return failed(label, std::current_exception());
  }
  if (!done) return failed(label, done.error());
  return 1;
}

// A copy of a folder that holds the cache would copy into itself, and the
// clean of the cache would delete a folder that lies inside it.
Status requireOutsideCache(const std::string& folder, const std::string& root) {
  std::vector<std::pair<std::string, std::string>> forms{{resolvedPath(folder), resolvedPath(root)}};
  std::error_code ec1, ec2;
  const fs::path realFolder = fs::weakly_canonical(forms[0].first, ec1);
  const fs::path realRoot = fs::weakly_canonical(forms[0].second, ec2);
  if (!ec1 && !ec2) forms.emplace_back(realFolder.string(), realRoot.string());
  for (const auto& [f, r] : forms) {
    if (isWithin(r, f)) return refusal(kCacheError, "the folder contains the PNG cache " + root + ": " + folder);
    if (isWithin(f, r)) return refusal(kCacheError, "the folder lies inside the PNG cache " + root + ": " + folder);
  }
  return okStatus();
}

// Copies one folder into root/<its name>; returns the copy's path.
Result<std::string> copyFolder(const std::string& folder, const std::string& root) {
  const std::string source = resolvedPath(folder);
  if (Status outside = requireOutsideCache(source, root); !outside) return outside.error();
  const std::string name = lastElement(source);
  if (name.empty()) return refusal(kCacheError, "the folder has no name: " + folder);
  const std::string target = absolutePath(root + "/" + name);
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(target, ec))) TempDirUtil::ensureDirs(target);
  if (Status copied = CopyDirVisitor(target, source).walk(); !copied) return copied.error();
  return target;
}

// What a FIFO, a socket or a device is, for the line that names it; "" for
// anything else.
std::string specialKind(const fs::file_status& status) {
  switch (status.type()) {
    case fs::file_type::fifo: return "a FIFO";
    case fs::file_type::socket: return "a socket";
    case fs::file_type::character: return "a character device";
    case fs::file_type::block: return "a block device";
    default: return "";
  }
}

// "000.png" to "999.png": the names that frames and mask frames are read by.
bool isFrameName(const std::string& name) {
  return name.size() == 7 && name.ends_with(".png") &&
         std::all_of(name.begin(), name.begin() + 3, [](char c) { return c >= '0' && c <= '9'; });
}

// A FIFO, a socket or a device (or a link to one) cannot be copied, and no
// frame is read from it: beside the frames it is left out with a warning, as
// a frame it fails the copy.
Result<bool> leftOutAsSpecial(const fs::directory_entry& entry) {
  std::error_code ec;
  const std::string kind = specialKind(entry.status(ec));
  if (kind.empty()) return false;
  const std::string what = entry.is_symlink(ec) ? "a link to " + kind : kind;
  const std::string path = entry.path().string();
  if (isFrameName(entry.path().filename().string()))
    return refusal(kCacheError, "the frame " + path + " is " + what + ", not a regular file");
  LogUtil::logWarning(kTag, path + " is " + what + ", not a regular file; it is left out of the copy");
  return true;
}

// Copies one file, never over another. A copy that a full disk cuts short
// comes back from the library as a mere I/O error: it is said as it is.
Status copyFile(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  if (fs::copy_file(from, to, fs::copy_options::none, ec)) return okStatus();
  if (ec == std::errc::io_error || ec == std::errc::no_space_on_device) {
    std::error_code sizeError;
    const std::uintmax_t needed = fs::file_size(from, sizeError);
    struct statvfs disk {};
    if (!sizeError && ::statvfs(to.parent_path().c_str(), &disk) == 0 &&
        std::uintmax_t(disk.f_bavail) * disk.f_frsize < needed) {
      fs::remove(to, sizeError);  // the part copied only takes room
      return refusal(kCacheError, "no space left on the disk of the work folder " + to.parent_path().string() + ": " +
                                      from.string() + " could not be copied there");
    }
  }
  return refusal(kFileSystemError, fs::filesystem_error("cannot copy file", from, to, ec).what());
}

Status copyTree(const fs::path& source, const fs::path& target) {
  WorkArea::makeFolders([&] { fs::create_directories(target); });
  for (const fs::directory_entry& entry : fs::directory_iterator(source)) {
    const fs::path to = target / entry.path().filename();
    if (entry.symlink_status().type() == fs::file_type::directory) {
      if (Status copied = copyTree(entry.path(), to); !copied) return copied;
    } else if (entry.is_directory()) {
      // A link to a folder is not followed: it becomes an empty folder, never a second copy.
      bool clash = false;
      WorkArea::makeFolders([&] { clash = !fs::create_directory(to); });
      if (clash) return refusal(kCacheError, "the target already exists: " + to.string());
    } else {
      const auto special = leftOutAsSpecial(entry);
      if (!special) return special.error();
      if (*special) continue;
      if (Status copied = copyFile(entry.path(), to); !copied) return copied;
    }
  }
  return okStatus();
}

// The input folder given again as a mask folder would be copied onto its own copy.
Status requireOtherThanInput(const SrcEntry& source, const CommonArg& arg) {
  if (!arg.inputPngDirPath || arg.inputPngDirPath->empty()) return okStatus();
  std::error_code ec;
  const bool same = resolvedPath(source.maskPath) == resolvedPath(*arg.inputPngDirPath) ||
                    fs::equivalent(source.maskPath, *arg.inputPngDirPath, ec);
  if (same)
    return refusal(kCacheError, "the mask folder of dynamic item \"" + source.srcTag +
                                    "\" is the input folder itself: " + source.maskPath);
  return okStatus();
}

}  // namespace

CopyDirVisitor::CopyDirVisitor(std::string target, std::string source)
    : target_(std::move(target)), source_(std::move(source)) {}

Status CopyDirVisitor::walk() const {
  requireNoNul(source_);
  requireNoNul(target_);
  const fs::path source(source_);
  if (fs::symlink_status(source).type() != fs::file_type::directory && !fs::is_directory(source)) {
    if (!fs::exists(source)) return refusal(kCacheError, "no such folder: " + source_);
    return refusal(kCacheError, "not a folder: " + source_);
  }
  return copyTree(source, fs::path(target_));
}

std::string cacheRoot(bool clean) { return TempDirUtil::pngCacheRoot(clean); }

int copyInputPngDir(const CommonArg& arg, const std::string& root) {
  return reportedStep("[copyInputPngDir]", [&]() -> Status {
    if (!arg.inputPngDirPath || arg.inputPngDirPath->empty())
      return refusal(kPathError, "the input path is not set: inputPngDirPath");
    if (auto copied = copyFolder(*arg.inputPngDirPath, root); !copied) return copied.error();
    return okStatus();
  });
}

int copySrcMaskDir(CommonArg& arg, const std::string& root) {
  return reportedStep("[copySrcMaskDir]", [&]() -> Status {
    for (SrcEntry& e : arg.srcList.items) {
      if (e.maskPath.empty()) continue;
      if (Status other = requireOtherThanInput(e, arg); !other) return other;
      auto copy = copyFolder(e.maskPath, root);
      if (!copy) return copy.error();
      e.maskPath = std::move(*copy);
    }
    return okStatus();
  });
}

int cacheInput(CommonArg& arg) {
  const std::string current = cacheRoot(false);
  const int inputOutside = reportedStep("[copyInputPngDir]", [&] {
    if (!arg.inputPngDirPath || arg.inputPngDirPath->empty()) return okStatus();
    return requireOutsideCache(*arg.inputPngDirPath, current);
  });
  if (inputOutside < 0) {
    LogUtil::logError(kTag, "copy input png dir failed!");
    return -1;
  }
  const int masksOutside = reportedStep("[copySrcMaskDir]", [&] {
    for (const SrcEntry& e : arg.srcList.items) {
      if (e.maskPath.empty()) continue;
      if (Status outside = requireOutsideCache(e.maskPath, current); !outside) return outside;
    }
    return okStatus();
  });
  if (masksOutside < 0) {
    LogUtil::logError(kTag, "copy input src png dir failed!");
    return -1;
  }

  const std::string root = cacheRoot(true);
  const int r = copyInputPngDir(arg, root);
  if (r < 0) {
    LogUtil::logError(kTag, "copy input png dir failed!");
    return -1;
  }
  if (copySrcMaskDir(arg, root) < 0) {
    LogUtil::logError(kTag, "copy input src png dir failed!");
    return -1;
  }
  return r;
}

}  // namespace zov::PNGCache
