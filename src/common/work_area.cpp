#include "common/work_area.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/fd.h"
#include "common/path_text.h"
#include "common/temp_dir_util.h"

namespace zov::WorkArea {
namespace {

constexpr const char* kRunPrefix = "run-";
constexpr const char* kLockName = ".lock";
constexpr const char* kKeptName = "kept";

struct Area {
  std::mutex lock;
  std::optional<std::string> dir;
  Fd held;  // locked for the life of the process: a run folder whose lock is free belongs to no live run
  bool removed = false;
};

Area& area() {
  static Area a;
  return a;
}

std::string reason() { return std::strerror(errno); }

// A folder in a shared temporary folder can be planted by anyone: only a real
// folder of ours is used, and nobody else may look into it.
void requirePrivateFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
    throw PathError("cannot create the work folder " + path + ": " + reason());
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) throw PathError("cannot use the work folder " + path + ": " + reason());
  if (S_ISLNK(st.st_mode)) throw PathError("the work folder " + path + " is a symbolic link; it is not used");
  if (!S_ISDIR(st.st_mode)) throw PathError("the work folder " + path + " is not a folder");
  if (st.st_uid != ::geteuid()) throw PathError("the work folder " + path + " belongs to another user; it is not used");
  if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0)
    throw PathError("cannot make the work folder " + path + " private: " + reason());
}

bool isDeadRun(const std::string& dir) {
  if (::access((dir + "/" + kKeptName).c_str(), F_OK) == 0) return false;
  const Fd lock(::open((dir + "/" + kLockName).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
  return !lock.valid() || ::flock(lock.get(), LOCK_EX | LOCK_NB) == 0;
}

void removeDeadRuns(const std::string& root) {
  DIR* listing = ::opendir(root.c_str());
  if (!listing) return;
  std::vector<std::string> dead;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name.rfind(kRunPrefix, 0) != 0) continue;
    struct stat st {};
    const std::string dir = root + "/" + name;
    if (::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && isDeadRun(dir)) dead.push_back(dir);
  }
  ::closedir(listing);
  for (const auto& dir : dead) TempDirUtil::deleteDir(dir);
}

// T/zov, checked as runDir() checks it; made when missing.
std::string sharedRoot() {
  TempDirUtil::ensureDirs(tempDirText());
  const std::string root = absolutePath(tempDirText() + "/zov");
  requirePrivateFolder(root);
  return root;
}

std::string makeRunDir(Fd& held) {
  const std::string root = sharedRoot();
  // Sweeping and making run folders happen one process at a time, so that a
  // folder just made, not locked yet, is never taken for a dead one.
  const Fd sweepLock(::open((root + "/" + kLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!sweepLock.valid() || ::flock(sweepLock.get(), LOCK_EX) != 0)
    throw PathError("cannot lock the work folder " + root + ": " + reason());
  removeDeadRuns(root);
  std::string dir = root + "/" + kRunPrefix + "XXXXXX";
  if (!::mkdtemp(dir.data())) throw PathError("cannot create a run folder in " + root + ": " + reason());
  held.reset(::open((dir + "/" + kLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!held.valid() || ::flock(held.get(), LOCK_EX | LOCK_NB) != 0)
    throw PathError("cannot lock the run folder " + dir + ": " + reason());
  return dir;
}

}  // namespace

const std::string& runDir() {
  Area& a = area();
  std::lock_guard guard(a.lock);
  if (!a.dir) a.dir = makeRunDir(a.held);
  return *a.dir;
}

void keep() {
  Area& a = area();
  std::lock_guard guard(a.lock);
  if (!a.dir || a.removed) return;
  const Fd marker(::open((*a.dir + "/" + kKeptName).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
}

namespace {

void removeLocked(Area& a) {
  if (!a.dir || a.removed) return;
  TempDirUtil::deleteDir(*a.dir);
  a.held.reset();
  a.removed = true;
}

}  // namespace

void remove() {
  Area& a = area();
  std::lock_guard guard(a.lock);
  removeLocked(a);
}

void removeUnlessKept() {
  Area& a = area();
  std::lock_guard guard(a.lock);
  if (a.dir && ::access((*a.dir + "/" + kKeptName).c_str(), F_OK) == 0) return;
  removeLocked(a);
}

}  // namespace zov::WorkArea
