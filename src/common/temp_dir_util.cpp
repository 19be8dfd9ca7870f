/*
 * Turns input paths into folder paths below the run folder, and creates, empties or deletes what
 * lies there. An input's folder is named by its last path element alone, so inputs of the same
 * name from different places share one. Unusable names throw PathError, while the file operations
 * drop their errors, so a returned path does not prove that its folder exists.
 */
#include "common/temp_dir_util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "common/path_text.h"
#include "common/work_area.h"

namespace zov::TempDirUtil {
namespace fs = std::filesystem;

namespace {

std::string workBaseName(std::string_view inputPath) {
  requireNoNul(inputPath);
  if (inputPath.empty()) throw PathError("the input path is empty");
  std::string base = fileBaseName(inputPath);
  if (base.empty() || base == "." || base == "..")
    throw PathError("the input name gives no usable work folder: " + std::string(inputPath));
  return base;
}

// Lexically inside: after resolving "." and "..", child lies strictly below parent.
bool staysInside(const std::string& parent, const std::string& child) {
  const std::string p = resolvedPath(parent), c = resolvedPath(child);
  return c != p && isWithin(c, p);
}

void removeTree(const fs::path& path) {
  std::error_code ec;
  const auto status = fs::symlink_status(path, ec);
  if (ec || status.type() == fs::file_type::not_found) return;
  if (status.type() == fs::file_type::directory) {
    // Iterator errors go to ec and end the loop instead of throwing. Entries left behind keep the
    // folder non-empty, so the remove below fails too and the rest stays.
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) removeTree(it->path());
  }
  fs::remove(path, ec);
}

}  // namespace

std::string zovRoot() { return WorkArea::runDir(); }

std::string prepareWorkDir(std::string_view inputPath, bool clean) {
  const std::string dir = absolutePath(zovRoot() + "/" + workBaseName(inputPath));
  if (clean) {
    deleteDir(dir);
    ensureDirs(dir);
  }
  return dir;
}

bool liesInWorkDir(std::string_view inputPath) {
  const std::string dir = prepareWorkDir(inputPath, false);
  // A link that lies in the folder goes with the clean even when its target lies elsewhere.
  if (isWithin(resolvedPath(inputPath), resolvedPath(dir))) return true;
  // Both sides are resolved, since the run folder may itself be reached through a link;
  // weakly_canonical also accepts a work folder that does not exist yet.
  std::error_code ec;
  const fs::path input = fs::weakly_canonical(fs::path(absolutePath(inputPath)), ec);
  if (ec) return false;
  const fs::path folder = fs::weakly_canonical(fs::path(dir), ec);
  if (ec) return false;
  return isWithin(input.string(), folder.string());
}

Result<std::string> cleanWorkDirFor(std::string_view inputPath) {
  if (liesInWorkDir(inputPath))
    return Error{"the input lies inside its own work folder " + prepareWorkDir(inputPath, false)};
  return prepareWorkDir(inputPath, true);
}

std::string svgaFramesDir(std::string_view inputPath) {
  return absolutePath(prepareWorkDir(inputPath, false) + "/" + std::string(kFramesDirName));
}

std::string pngCacheRoot(bool clean) {
  const std::string root = absolutePath(zovRoot() + "/" + std::string(kFramesDirName));
  if (clean) {
    deleteDir(root);
    ensureDirs(root);
  }
  return root;
}

std::string pngCachedFramesDir(std::string_view inputFolder) {
  requireNoNul(inputFolder);
  if (inputFolder.empty()) throw PathError("the input folder path is empty");
  const std::string name = lastElement(resolvedPath(inputFolder));
  if (name.empty()) throw PathError("the input folder has no name: " + std::string(inputFolder));
  return absolutePath(pngCacheRoot(false) + "/" + name);
}

std::string subDir(std::string_view key, std::string_view folder, std::string_view prefix) {
  requireNoNul(key);
  // With folder Z/B and prefix "imgMask_", the key "../x" resolves to Z/B/x and passes, while
  // "../../x" resolves to Z/x and is refused.
  const std::string dir = absolutePath(std::string(folder) + "/" + std::string(prefix) + std::string(key));
  if (!staysInside(std::string(folder), dir))
    throw PathError("the item key leads outside its work folder: " + std::string(key));
  std::error_code ec;
  // Looks at the entry itself, so even a dangling link counts as present and nothing is made.
  if (!fs::exists(fs::symlink_status(dir, ec))) ensureDirs(dir);
  return dir;
}

std::string maskDir(std::string_view inputPath, std::string_view tag, std::string_view prefix) {
  return subDir(tag, prepareWorkDir(inputPath, false), prefix);
}

void deleteDir(std::string_view path) {
  // A system call would stop at the NUL and act on a shorter path: "a\0b" would delete "a".
  if (path.empty() || path.find('\0') != std::string_view::npos) return;
  removeTree(fs::path(std::string(path)));
}

void deleteFile(std::string_view path) {
  if (path.empty() || path.find('\0') != std::string_view::npos) return;
  std::error_code ec;
  // fs::remove would also take an empty folder, so folders are left out here.
  if (fs::symlink_status(std::string(path), ec).type() == fs::file_type::directory) return;
  fs::remove(std::string(path), ec);
}

void ensureDirs(std::string_view path) {
  if (path.empty() || path.find('\0') != std::string_view::npos) return;
  // The lambda runs under the shared side of the gate, so it must not call zovRoot: a stop holds
  // the run folder's lock while it waits for that gate, and both would wait forever.
  WorkArea::makeFolders([&] {
    std::error_code ec;
    fs::create_directories(std::string(path), ec);
  });
}

}  // namespace zov::TempDirUtil
