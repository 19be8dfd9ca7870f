#include "common/process_util.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <istream>
#include <mutex>
#include <streambuf>
#include <string>
#include <string_view>
#include <thread>

#include "common/fd.h"
#include "common/log_util.h"
#include "common/number_text.h"
#include "common/thread_util.h"

extern char** environ;

namespace zov::ProcessUtil {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kDefaultSilence = std::chrono::minutes(10);
constexpr milliseconds kExitGrace = std::chrono::seconds(2);

// The longest wait the clock can compare with: a longer limit would overflow
// when it is set against a quiet time in the clock's own unit.
constexpr milliseconds kLongestSilence = std::chrono::duration_cast<milliseconds>(Clock::duration::max());

milliseconds heldToClock(milliseconds limit) { return std::clamp(limit, milliseconds(0), kLongestSilence); }

milliseconds limitFromEnvironment() {
  const auto seconds = wholeNumberFromEnvironment(
      "ZOV_TOOL_SILENCE_SECONDS",
      std::uint64_t(std::chrono::duration_cast<std::chrono::seconds>(kLongestSilence).count()));
  if (!seconds || *seconds == 0) return kDefaultSilence;
  return heldToClock(std::chrono::seconds(*seconds));
}

std::atomic<milliseconds::rep>& silenceSetting() {
  static std::atomic<milliseconds::rep> limit{limitFromEnvironment().count()};
  return limit;
}

std::string durationText(milliseconds d) {
  return d.count() % 1000 == 0 ? std::to_string(d.count() / 1000) + " s" : std::to_string(d.count()) + " ms";
}

void logStalled(const std::string& tool, milliseconds silence) {
  LogUtil::logError("ProcessUtil",
                    tool + " wrote nothing and did not end for " + durationText(silence) + ": it was stopped");
}

// Waits until the child ends, through interrupting signals; false when it
// was already reaped elsewhere (the status is then left as it was).
bool waitBlocking(pid_t pid, int& status) {
  for (;;) {
    if (::waitpid(pid, &status, 0) >= 0) return true;
    if (errno != EINTR) return false;
  }
}

// The children that run now, so that a process about to end can stop them.
struct Registry {
  std::mutex lock;
  std::vector<pid_t> children;
  bool stopping = false;
};

Registry& registry() {
  static Registry r;
  return r;
}

void unregister(pid_t pid) {
  std::lock_guard guard(registry().lock);
  auto& c = registry().children;
  c.erase(std::remove(c.begin(), c.end(), pid), c.end());
}

struct Pipe {
  Fd read;
  Fd write;
};

Result<Pipe> openPipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return Error{std::string("cannot create pipes: ") + std::strerror(errno)};
  return Pipe{Fd(fds[0]), Fd(fds[1])};
}

// The last lines of a stream: "\r\n", "\r" and "\n" all end a line, a line
// keeps its first kTailLineBytes bytes and only the last kTailLines lines stay.
class LineTail {
 public:
  void feed(std::string_view bytes) {
    for (const char c : bytes) {
      if (c == '\n') {
        if (!lastWasCr_) endLine();
        lastWasCr_ = false;
      } else if (c == '\r') {
        endLine();
        lastWasCr_ = true;
      } else {
        if (current_.size() < kTailLineBytes) current_.push_back(c);
        open_ = true;
        lastWasCr_ = false;
      }
    }
  }
  void finish() {
    if (open_) endLine();
  }
  const std::deque<std::string>& lines() const { return lines_; }
  std::size_t droppedLines() const { return dropped_; }

 private:
  void endLine() {
    lines_.push_back(std::move(current_));
    current_.clear();
    open_ = false;
    if (lines_.size() > kTailLines) {
      lines_.pop_front();
      ++dropped_;
    }
  }

  std::deque<std::string> lines_;
  std::string current_;
  bool open_ = false;
  bool lastWasCr_ = false;
  std::size_t dropped_ = 0;
};

// One started child with its two reader threads. Whatever path leaves the
// owner (an early return, an exception), the destructor kills a child that has
// not been reaped, stops the readers and joins them.
class ChildRun {
 public:
  ChildRun() = default;
  ChildRun(const ChildRun&) = delete;
  ChildRun& operator=(const ChildRun&) = delete;
  ~ChildRun();

  Status start(const std::vector<std::string>& argv);
  Status startReaders();
  // The wait status; stalled tells whether the silence limit ended the child.
  int waitForExit(milliseconds silence, bool& stalled);
  void finishReaders(milliseconds grace);
  const LineTail& errorTail() const { return errTail_; }

 private:
  void startReader(std::thread& thread, int fd, LineTail& tail, const char* label);
  void readStream(int fd, LineTail& tail);
  void stopReaders();
  void killGroup() const { ::kill(-pid_, SIGKILL); }
  void markActive() { lastActivity_ = Clock::now().time_since_epoch().count(); }

  pid_t pid_ = -1;
  bool reaped_ = false;
  Pipe out_, err_, stop_;
  LineTail outTail_, errTail_;
  std::atomic<Clock::rep> lastActivity_{0};
  std::mutex readersLock_;
  std::condition_variable readersDone_;
  int readersRunning_ = 0;
  std::thread outReader_, errReader_;
};

ChildRun::~ChildRun() {
  if (pid_ > 0 && !reaped_) {
    killGroup();
    int status = 0;
    waitBlocking(pid_, status);
  }
  if (pid_ > 0) unregister(pid_);
  stopReaders();
  if (errReader_.joinable()) errReader_.join();
  if (outReader_.joinable()) outReader_.join();
}

// Starts the program with an empty standard input and its standard output and
// standard error on the given write ends (which may be one pipe), in a process
// group of its own with the signal handling this process replaced back at the
// default, and registers it as running.
Result<pid_t> spawnChild(const std::vector<std::string>& argv, int outFd, int errFd) {
  auto in = openPipe();
  if (!in) return in.error();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in->read.get(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errFd, STDERR_FILENO);
  // The child gets only its three standard streams, whatever the parent holds open.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  // Its own process group, so that a stalled tool and all it started can be stopped together.
  posix_spawnattr_t attr;
  initSpawnAttributes(attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);

  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  pid_t pid = -1;
  int rc = ECANCELED;
  {
    std::lock_guard guard(registry().lock);
    if (!registry().stopping) {
      const bool hasSlash = argv[0].find('/') != std::string::npos;
      rc = hasSlash ? ::posix_spawn(&pid, args[0], &actions, &attr, args.data(), environ)
                    : ::posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
      if (rc == 0) registry().children.push_back(pid);
    }
  }
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  // Nothing is ever written to the child's standard input; the pipe closes here.
  if (rc != 0) return Error{"Cannot run program \"" + argv[0] + "\": " + std::strerror(rc)};
  return pid;
}

Status ChildRun::start(const std::vector<std::string>& argv) {
  auto out = openPipe(), err = openPipe(), stop = openPipe();
  for (auto* p : {&out, &err, &stop})
    if (!p->ok()) return p->error();
  auto pid = spawnChild(argv, out->write.get(), err->write.get());
  if (!pid) return pid.error();
  pid_ = *pid;
  // Our copies of the child's ends go, so that end of file comes when the child's side closes.
  out_.read = std::move(out->read);
  err_.read = std::move(err->read);
  stop_ = std::move(*stop);
  markActive();
  return okStatus();
}

void ChildRun::readStream(int fd, LineTail& tail) {
  char buf[8192];
  pollfd fds[2] = {{fd, POLLIN, 0}, {stop_.read.get(), POLLIN, 0}};
  for (;;) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      LogUtil::trace("ProcessUtil", std::string("poll failed: ") + std::strerror(errno));
      break;
    }
    if (fds[1].revents != 0) break;  // told to stop
    if (fds[0].revents == 0) continue;
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) LogUtil::trace("ProcessUtil", std::string("read failed: ") + std::strerror(errno));
    if (n <= 0) break;
    markActive();
    tail.feed(std::string_view(buf, std::size_t(n)));
  }
  tail.finish();
  std::lock_guard guard(readersLock_);
  --readersRunning_;
  readersDone_.notify_all();
}

void ChildRun::startReader(std::thread& thread, int fd, LineTail& tail, const char* label) {
  {
    std::lock_guard guard(readersLock_);
    ++readersRunning_;
  }
  try {
    thread = startGuardedThread(std::string("ProcessUtil ") + label, [this, fd, &tail] { readStream(fd, tail); });
  } catch (...) {
    std::lock_guard guard(readersLock_);
    --readersRunning_;
    throw;
  }
}

Status ChildRun::startReaders() {
  try {
    startReader(errReader_, err_.read.get(), errTail_, "ERROR");
    startReader(outReader_, out_.read.get(), outTail_, "OUTPUT");
  } catch (const std::system_error& e) {
    return Error{std::string("cannot start a reader thread: ") + e.what()};
  }
  return okStatus();
}

int ChildRun::waitForExit(milliseconds silence, bool& stalled) {
  int status = 0;
  auto pause = milliseconds(1);
  for (;;) {
    const pid_t waited = ::waitpid(pid_, &status, WNOHANG);
    if (waited == pid_) break;
    if (waited < 0 && errno != EINTR) {
      // Reaped by stopAllChildren: the process is ending and the child was killed.
      status = SIGKILL;
      break;
    }
    const auto quietFor = Clock::now() - Clock::time_point(Clock::duration(lastActivity_.load()));
    if (quietFor > silence) {
      stalled = true;
      killGroup();
      waitBlocking(pid_, status);
      break;
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, milliseconds(50));
  }
  reaped_ = true;
  return status;
}

void ChildRun::finishReaders(milliseconds grace) {
  std::unique_lock guard(readersLock_);
  if (readersDone_.wait_for(guard, grace, [&] { return readersRunning_ == 0; })) return;
  guard.unlock();
  // Something the child left behind still holds the pipes open.
  killGroup();
  stopReaders();
}

void ChildRun::stopReaders() {
  if (!stop_.write.valid()) return;
  const char byte = 1;
  while (::write(stop_.write.get(), &byte, 1) < 0 && errno == EINTR) {
  }
}

// One message, each line ended by "\n": printed, only its first line carries the tag.
void logTail(const LineTail& tail) {
  std::string text;
  if (tail.droppedLines() > 0) text += "(" + std::to_string(tail.droppedLines()) + " earlier lines left out)\n";
  for (const auto& line : tail.lines()) text.append(line).append("\n");
  LogUtil::logInfo("ERROR", text);
}

int exitCode(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

Status checkArguments(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty()) return Error{"no program to run"};
  for (const auto& arg : argv)
    if (arg.find('\0') != std::string::npos) return Error{"an argument holds a NUL character"};
  return okStatus();
}

// Reads a pipe for an istream, retrying reads that a signal interrupts. When
// nothing arrives for the silence limit, onSilent is called once and the
// stream ends there.
class FdStreamBuf : public std::streambuf {
 public:
  FdStreamBuf(int fd, milliseconds silence, std::function<void()> onSilent)
      : fd_(fd),
        silenceMs_(int(std::min<milliseconds::rep>(silence.count(), INT_MAX))),
        onSilent_(std::move(onSilent)) {}

  // Reads and drops the rest, up to the end of the stream or the silence.
  void drain() {
    while (fill() > 0) {
    }
  }

 protected:
  int_type underflow() override {
    const ssize_t n = fill();
    if (n <= 0) return traits_type::eof();
    setg(buffer_, buffer_, buffer_ + n);
    return traits_type::to_int_type(buffer_[0]);
  }

 private:
  ssize_t fill() {
    if (silent_) return 0;
    pollfd ready{fd_, POLLIN, 0};
    int polled;
    do {
      polled = ::poll(&ready, 1, silenceMs_);
    } while (polled < 0 && errno == EINTR);
    if (polled == 0) {
      silent_ = true;
      onSilent_();
      return 0;
    }
    ssize_t n;
    do {
      n = ::read(fd_, buffer_, sizeof buffer_);
    } while (n < 0 && errno == EINTR);
    return n;
  }

  int fd_;
  int silenceMs_;
  std::function<void()> onSilent_;
  bool silent_ = false;
  char buffer_[8192];
};

// Waits for a child on every path out of its owner's scope.
class Reaper {
 public:
  explicit Reaper(pid_t pid) : pid_(pid) {}
  Reaper(const Reaper&) = delete;
  Reaper& operator=(const Reaper&) = delete;
  ~Reaper() { wait(); }
  // The wait status.
  int wait() {
    if (pid_ < 0) return status_;
    waitBlocking(pid_, status_);
    unregister(pid_);
    pid_ = -1;
    return status_;
  }

 private:
  pid_t pid_;
  int status_ = SIGKILL;  // reaped by stopAllChildren: killed
};

}  // namespace

void initSpawnAttributes(posix_spawnattr_t& attr, short flags) {
  posix_spawnattr_init(&attr);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, sig);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, static_cast<short>(POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | flags));
}

milliseconds silenceLimit() { return milliseconds(silenceSetting().load()); }

void setSilenceLimit(milliseconds limit) { silenceSetting() = heldToClock(limit).count(); }

void stopAllChildren() {
  std::lock_guard guard(registry().lock);
  registry().stopping = true;
  for (const pid_t pid : registry().children) ::kill(-pid, SIGKILL);
  for (const pid_t pid : registry().children) {
    int status = 0;
    waitBlocking(pid, status);
  }
}

Result<int> run(const std::vector<std::string>& argv) {
  if (auto checked = checkArguments(argv); !checked) return checked.error();

  ChildRun child;
  if (auto started = child.start(argv); !started) return started.error();
  if (auto readers = child.startReaders(); !readers) return readers.error();

  const milliseconds silence = silenceLimit();
  bool stalled = false;
  const int status = child.waitForExit(silence, stalled);
  child.finishReaders(std::min(silence, kExitGrace));

  if (stalled) logStalled(argv[0], silence);
  const int code = exitCode(status);
  if (code != 0) {
    logTail(child.errorTail());
    if (WIFSIGNALED(status)) LogUtil::logInfo("ERROR", "killed by signal " + std::to_string(WTERMSIG(status)));
  }
  return code;
}

Result<int> runReadingOutput(const std::vector<std::string>& argv, const std::function<void(std::istream&)>& read) {
  if (auto checked = checkArguments(argv); !checked) return checked.error();
  auto merged = openPipe();
  if (!merged) return merged.error();
  auto pid = spawnChild(argv, merged->write.get(), merged->write.get());
  if (!pid) return pid.error();
  merged->write.reset();
  Reaper child(*pid);
  const milliseconds silence = silenceLimit();
  bool stalled = false;
  FdStreamBuf buffer(merged->read.get(), silence, [&] {
    stalled = true;
    ::kill(-*pid, SIGKILL);
  });
  {
    std::istream stream(&buffer);
    try {
      read(stream);
    } catch (...) {
      buffer.drain();
      throw;
    }
  }
  buffer.drain();
  const int status = child.wait();
  if (stalled) logStalled(argv[0], silence);
  return exitCode(status);
}

}  // namespace zov::ProcessUtil
