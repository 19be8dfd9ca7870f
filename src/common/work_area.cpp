#include "common/work_area.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <shared_mutex>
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
// A run folder moved aside by a stop; still a run folder to the sweep of later runs.
constexpr const char* kStoppedSuffix = "-stopped";
// Bounds the removal when the run folder cannot be moved aside and threads keep writing into it.
constexpr std::chrono::milliseconds kStopRemovalTime{2000};

struct Area {
  std::mutex lock;
  std::optional<std::string> dir;
  Fd held;  // locked for the life of the process: a run folder whose lock is free belongs to no live run
  bool removed = false;
  bool stopping = false;
  std::condition_variable never;  // what a call after the stop waits on until the process ends
};

Area& area() {
  static Area a;
  return a;
}

// Folders are made under the shared side; the stop takes the other side once,
// so that no folder is being made while it removes and none is made after.
struct FolderGate {
  std::shared_mutex lock;
  std::atomic<bool> closed{false};  // set before the stop waits, so that makes arriving later cannot hold it off
};

FolderGate& gate() {
  static FolderGate g;
  return g;
}

// A stop is under way and ends the process from its own thread: nothing else may end it first.
void waitForTheEnd(std::unique_lock<std::mutex>& guard) {
  Area& a = area();
  a.never.wait(guard, [] { return false; });
}

bool present(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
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
  std::unique_lock guard(a.lock);
  if (!a.dir) {
    if (a.stopping) waitForTheEnd(guard);
    a.dir = makeRunDir(a.held);
  }
  return *a.dir;
}

void keep() {
  Area& a = area();
  std::unique_lock guard(a.lock);
  if (a.stopping) waitForTheEnd(guard);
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
  std::unique_lock guard(a.lock);
  if (a.stopping) waitForTheEnd(guard);
  removeLocked(a);
}

void removeUnlessKept() {
  Area& a = area();
  std::unique_lock guard(a.lock);
  if (a.stopping) waitForTheEnd(guard);
  if (a.dir && ::access((*a.dir + "/" + kKeptName).c_str(), F_OK) == 0) return;
  removeLocked(a);
}

void removeForStop() {
  Area& a = area();
  std::unique_lock guard(a.lock);
  if (a.stopping) waitForTheEnd(guard);
  a.stopping = true;
  gate().closed = true;
  { const std::unique_lock madeBefore(gate().lock); }
  if (!a.dir || a.removed) return;
  // Threads may still be writing: a file that lands after the listing, or a
  // folder renamed into a place already emptied, would keep what is being
  // removed. Moved aside, the tree is out of reach of every path they hold,
  // and no folder can be made at its place again.
  const std::string aside = *a.dir + kStoppedSuffix;
  const std::string& doomed = ::rename(a.dir->c_str(), aside.c_str()) == 0 ? aside : *a.dir;
  const auto until = std::chrono::steady_clock::now() + kStopRemovalTime;
  do {
    TempDirUtil::deleteDir(doomed);
  } while (present(doomed) && std::chrono::steady_clock::now() < until);
  a.held.reset();
  a.removed = true;
}

bool makeFolders(const std::function<void()>& make) {
  if (gate().closed) return false;
  const std::shared_lock open(gate().lock);
  if (gate().closed) return false;
  make();
  return true;
}

}  // namespace zov::WorkArea
