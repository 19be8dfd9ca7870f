#include "common/process_util.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <istream>
#include <streambuf>
#include <string>
#include <thread>

#include "common/log_util.h"
#include "common/thread_util.h"

extern char** environ;

namespace zov::ProcessUtil {
namespace {

struct Pipe {
  int read = -1;
  int write = -1;
  ~Pipe() {
    if (read >= 0) ::close(read);
    if (write >= 0) ::close(write);
  }
  bool open() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    read = fds[0];
    write = fds[1];
    return true;
  }
  void closeWrite() {
    if (write >= 0) ::close(write);
    write = -1;
  }
};

// Reads a stream to its end and collects it line by line: "\r\n", "\r" and
// "\n" all end a line and each collected line ends with "\n".
std::string collectLines(int fd) {
  std::string out;
  char buf[8192];
  bool lastWasCr = false;
  bool openLine = false;
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      std::fprintf(stderr, "ProcessUtil: read failed: %s\n", std::strerror(errno));
      break;
    }
    if (n == 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      const char c = buf[i];
      if (c == '\n') {
        if (!lastWasCr) out.push_back('\n');
        lastWasCr = false;
        openLine = false;
      } else if (c == '\r') {
        out.push_back('\n');
        lastWasCr = true;
        openLine = false;
      } else {
        out.push_back(c);
        lastWasCr = false;
        openLine = true;
      }
    }
  }
  if (openLine) out.push_back('\n');
  return out;
}

// Reads a pipe for an istream, retrying reads that a signal interrupts.
class FdStreamBuf : public std::streambuf {
 public:
  explicit FdStreamBuf(int fd) : fd_(fd) {}

 protected:
  int_type underflow() override {
    ssize_t n;
    do {
      n = ::read(fd_, buffer_, sizeof buffer_);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return traits_type::eof();
    setg(buffer_, buffer_, buffer_ + n);
    return traits_type::to_int_type(buffer_[0]);
  }

 private:
  int fd_;
  char buffer_[8192];
};

void drain(int fd) {
  char buf[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) continue;
    if (n < 0 && errno == EINTR) continue;
    return;
  }
}

Status checkArguments(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty()) return Error{"no program to run"};
  for (const auto& arg : argv)
    if (arg.find('\0') != std::string::npos) return Error{"an argument holds a NUL character"};
  return okStatus();
}

// Starts the program with an empty standard input and its standard output and
// standard error on the given write ends (which may be the same pipe).
Result<pid_t> spawn(const std::vector<std::string>& argv, int outFd, int errFd) {
  Pipe in;
  if (!in.open()) return Error{std::string("cannot create pipes: ") + std::strerror(errno)};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in.read, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errFd, STDERR_FILENO);
  // The child gets only its three standard streams, whatever the parent holds open.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  pid_t pid = -1;
  const bool hasSlash = argv[0].find('/') != std::string::npos;
  const int rc = hasSlash ? ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ)
                          : ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // Nothing is ever written to the child's standard input; the pipe closes here.
  if (rc != 0) return Error{"Cannot run program \"" + argv[0] + "\": " + std::strerror(rc)};
  return pid;
}

// Waits for the program; a program ended by a signal gives 128 + the signal number.
Result<int> waitForExit(pid_t pid) {
  int status = 0;
  pid_t waited;
  do {
    waited = ::waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited < 0) return Error{std::string("waiting for the program failed: ") + std::strerror(errno)};
  return WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 1;
}

}  // namespace

Result<int> run(const std::vector<std::string>& argv) {
  if (auto checked = checkArguments(argv); !checked) return checked.error();
  Pipe out, err;
  if (!out.open() || !err.open()) return Error{std::string("cannot create pipes: ") + std::strerror(errno)};
  auto pid = spawn(argv, out.write, err.write);
  if (!pid) return pid.error();
  out.closeWrite();
  err.closeWrite();

  std::string errText, outText;
  std::thread errReader = startGuardedThread("ProcessUtil ERROR", [&] { errText = collectLines(err.read); });
  std::thread outReader = startGuardedThread("ProcessUtil OUTPUT", [&] { outText = collectLines(out.read); });
  auto code = waitForExit(*pid);
  errReader.join();
  outReader.join();
  if (code && *code != 0) LogUtil::logInfo("ERROR", errText);
  return code;
}

Result<int> runReadingOutput(const std::vector<std::string>& argv, const std::function<void(std::istream&)>& read) {
  if (auto checked = checkArguments(argv); !checked) return checked.error();
  Pipe merged;
  if (!merged.open()) return Error{std::string("cannot create pipes: ") + std::strerror(errno)};
  auto pid = spawn(argv, merged.write, merged.write);
  if (!pid) return pid.error();
  merged.closeWrite();
  {
    FdStreamBuf buffer(merged.read);
    std::istream stream(&buffer);
    try {
      read(stream);
    } catch (...) {
      drain(merged.read);
      waitForExit(*pid);
      throw;
    }
  }
  drain(merged.read);
  return waitForExit(*pid);
}

}  // namespace zov::ProcessUtil
