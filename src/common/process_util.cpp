#include "common/process_util.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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

}  // namespace

Result<int> run(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty()) return Error{"no program to run"};
  for (const auto& arg : argv)
    if (arg.find('\0') != std::string::npos) return Error{"an argument holds a NUL character"};

  Pipe in, out, err;
  if (!in.open() || !out.open() || !err.open()) return Error{std::string("cannot create pipes: ") + std::strerror(errno)};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in.read, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out.write, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.write, STDERR_FILENO);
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
  if (rc != 0) return Error{"Cannot run program \"" + argv[0] + "\": " + std::strerror(rc)};

  // Nothing is ever written to the child's standard input.
  ::close(in.read);
  in.read = -1;
  in.closeWrite();
  out.closeWrite();
  err.closeWrite();

  std::string errText, outText;
  std::thread errReader = startGuardedThread("ProcessUtil ERROR", [&] { errText = collectLines(err.read); });
  std::thread outReader = startGuardedThread("ProcessUtil OUTPUT", [&] { outText = collectLines(out.read); });

  int status = 0;
  pid_t waited;
  do {
    waited = ::waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  errReader.join();
  outReader.join();
  if (waited < 0) return Error{std::string("waiting for the program failed: ") + std::strerror(errno)};

  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 1;
  if (code != 0) LogUtil::logInfo("ERROR", errText);
  return code;
}

}  // namespace zov::ProcessUtil
