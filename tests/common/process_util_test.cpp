/*
 * Runs real shell commands through ProcessUtil and checks exit codes, captured output, log text
 * and the stopping of silent tools. run logs the end of a failed child's standard error, while
 * runReadingOutput hands the merged output to a reader on the calling thread. Both share a
 * process-wide silence limit, which the tests that change it save first and restore at the end.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <istream>
#include <limits>
#include <string>
#include <thread>

#include "common/process_util.h"
#include "support/test_support.h"

namespace zov {
namespace {

TEST(ProcessUtil, ReportsExitCodes) {
  // A child ended by a signal reports 128 plus the signal number, as a shell does, so SIGTERM
  // gives 143.
  struct Case {
    const char* name;
    std::vector<std::string> argv;
    int code;
  } cases[] = {
      {"success", {"/bin/sh", "-c", "exit 0"}, 0},
      {"failure", {"/bin/sh", "-c", "exit 3"}, 3},
      {"signal", {"/bin/sh", "-c", "kill -TERM $$"}, 128 + 15},
      {"bare name from PATH", {"true"}, 0},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStdout();
    auto result = ProcessUtil::run(c.argv);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(result.ok()) << c.name;
    EXPECT_EQ(*result, c.code) << c.name;
  }
}

TEST(ProcessUtil, ReadsMergedOutputOnTheCallingThreadAndDrainsTheRest) {
  std::string firstLine;
  std::thread::id reader;
  testing::internal::CaptureStdout();
  // The pause puts err safely ahead of out in the merged stream. The reader takes one line and
  // leaves two million bytes, more than a pipe normally holds; unless the rest is drained, head
  // would block and exit 4 would not be reached.
  const auto result = ProcessUtil::runReadingOutput(
      {"/bin/sh", "-c", "echo err >&2; sleep 0.1; echo out; head -c 2000000 /dev/zero; exit 4"}, [&](std::istream& in) {
        reader = std::this_thread::get_id();
        std::getline(in, firstLine);
      });
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // nothing logged, whatever the code
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(*result, 4);
  EXPECT_EQ(firstLine, "err");
  EXPECT_EQ(reader, std::this_thread::get_id());
  bool called = false;
  // When the program cannot be started, the reader is not called at all.
  EXPECT_FALSE(ProcessUtil::runReadingOutput({"/no/such/program"}, [&](std::istream&) { called = true; }).ok());
  EXPECT_FALSE(called);
}

TEST(ProcessUtil, MissingProgramIsAnErrorNotAnExitCode) {
  testing::internal::CaptureStdout();
  // A shell would report 127 here. A failed result keeps a program that could not start apart from
  // one that ran and returned that number.
  auto result = ProcessUtil::run({"/no/such/program"});
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  ASSERT_FALSE(result.ok());
  EXPECT_NE(result.error().text.find("/no/such/program"), std::string::npos);
  EXPECT_FALSE(ProcessUtil::run({"no-such-program-anywhere"}).ok());
}

// What a failed or stopped child leaves in the log: the end of its standard
// error as one message, whose first line alone carries the tag, and a last
// line when a signal ended it.
TEST(ProcessUtil, LogsTheEndOfStandardErrorAsOneMessage) {
  const std::string longLine(3 * ProcessUtil::kTailLineBytes, 'z');
  const std::string lastLines = [] {
    std::string text;
    // The script counts from 0 to kTailLines + 4, so the first five lines fall out and the kept
    // ones begin at 5.
    for (std::size_t i = 5; i < ProcessUtil::kTailLines + 5; ++i) text += std::to_string(i) + "\n";
    return text;
  }();
  // Each kept line has its own line end and the log call adds one more, hence the empty line after
  // the tail. CR LF and a lone CR both count as one line end. A failure with nothing on standard
  // error still logs the bare tag, and success logs nothing even if the child wrote there.
  struct Case {
    const char* name;
    std::string script;
    int code;
    std::string log;
  } cases[] = {
      {"two lines", "echo x >&2; echo y >&2; exit 1", 1, "ERROR\tx\ny\n\n"},
      {"line ends", "printf 'x\\r\\ny\\rz' >&2; echo out; exit 1", 1, "ERROR\tx\ny\nz\n\n"},
      {"nothing on standard error", "echo out; exit 1", 1, "ERROR\t\n"},
      {"success logs nothing", "echo noise >&2", 0, ""},
      {"killed", "echo last >&2; kill -KILL $$", 128 + 9, "ERROR\tlast\n\nERROR\tkilled by signal 9\n"},
      {"long line is cut", "printf '" + longLine + "\\n' >&2; exit 2", 2,
       "ERROR\t" + std::string(ProcessUtil::kTailLineBytes, 'z') + "\n\n"},
      {"only the last lines",
       "i=0; while [ $i -lt " + std::to_string(ProcessUtil::kTailLines + 5) +
           " ]; do echo $i >&2; i=$((i+1)); done; exit 1",
       1, "ERROR\t(5 earlier lines left out)\n" + lastLines + "\n"},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStdout();
    auto result = ProcessUtil::run({"/bin/sh", "-c", c.script});
    const std::string log = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(result.ok()) << c.name;
    EXPECT_EQ(*result, c.code) << c.name;
    EXPECT_EQ(log, c.log) << c.name;
  }
}

// A child that stays silent too long is stopped with everything it started;
// a child that has ended is not waited for through the pipes its leftovers hold.
TEST(ProcessUtil, NeverWaitsForEverOnAStalledToolOrItsPipes) {
  // The limit applies to the whole process, so the old value is kept for the tests that follow.
  const auto saved = ProcessUtil::silenceLimit();
  ProcessUtil::setSilenceLimit(std::chrono::milliseconds(300));
  const std::string dir = test::makeScratchDir("stall");
  // In the first row the shell waits on a silent sleep until the limit stops it with SIGKILL,
  // giving 137. In the second the shell ends at once, but the sleep still holds the write ends of
  // the pipes, so end of file would not come for 30 s.
  struct Case {
    const char* name;
    std::string script;
    int code;
    const char* logPart;
  } cases[] = {
      {"silent child", "sleep 30 & echo $! > " + dir + "/grandchild; wait", 128 + 9,
       "ProcessUtil\tError:/bin/sh wrote nothing and did not end for 300 ms: it was stopped\n"},
      {"leftover holds the pipes", "sleep 30 & echo $! > " + dir + "/grandchild; exit 0", 0, ""},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStdout();
    const auto started = std::chrono::steady_clock::now();
    auto result = ProcessUtil::run({"/bin/sh", "-c", c.script});
    const auto took = std::chrono::steady_clock::now() - started;
    const std::string log = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(result.ok()) << c.name;
    EXPECT_EQ(*result, c.code) << c.name;
    // An empty logPart is found in any text, so the second row makes no demand on the log.
    EXPECT_NE(log.find(c.logPart), std::string::npos) << c.name << ": " << log;
    EXPECT_LT(took, std::chrono::seconds(20)) << c.name;  // not the 30 s of the leftover
    const int grandchild = std::stoi(test::readFile(dir + "/grandchild"));
    // Signal 0 only asks whether the process exists. The check is repeated for up to 100 times 20
    // ms, about 2 s, because a killed process keeps its number until its new parent has collected
    // it.
    for (int i = 0; i < 100 && ::kill(grandchild, 0) == 0; ++i) ::usleep(20000);
    EXPECT_NE(::kill(grandchild, 0), 0) << c.name << ": the process group was not stopped";
  }
  ProcessUtil::setSilenceLimit(saved);
}

// A limit longer than the clock can measure is held there: the watchdog's
// comparison must not wrap and stop every tool at once.
TEST(ProcessUtil, TheLongestSilenceLimitStopsNothing) {
  const auto saved = ProcessUtil::silenceLimit();
  // This value does not fit into the clock's own duration type, so the setter has to cap it before
  // any comparison with elapsed time.
  ProcessUtil::setSilenceLimit(std::chrono::milliseconds::max());
  EXPECT_EQ(ProcessUtil::silenceLimit(),
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::duration::max()));
  testing::internal::CaptureStdout();
  // The short sleep gives the watchdog time to act wrongly if the limit had wrapped to a small or
  // negative value.
  auto result = ProcessUtil::run({"/bin/sh", "-c", "sleep 0.2"});
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(*result, 0);
  ProcessUtil::setSilenceLimit(saved);
}

// The merged-output road stops a silent tool too, whether the reader is still
// reading or only the rest of the output is being drained.
TEST(ProcessUtil, StopsASilentToolWhoseOutputIsReadOnTheCallingThread) {
  const auto saved = ProcessUtil::silenceLimit();
  ProcessUtil::setSilenceLimit(std::chrono::milliseconds(300));
  // With true the reader itself blocks in ignore until the tool is stopped; with false it returns
  // after one line and the silence falls into the draining. Both must end the same way.
  for (const bool readToTheEnd : {true, false}) {
    std::string firstLine;
    testing::internal::CaptureStdout();
    const auto started = std::chrono::steady_clock::now();
    // exec puts the sleep in the shell's place, so the silent process is the direct child.
    const auto result = ProcessUtil::runReadingOutput({"/bin/sh", "-c", "echo first; echo second; exec sleep 30"},
                                                      [&](std::istream& in) {
                                                        std::getline(in, firstLine);
                                                        if (readToTheEnd)
                                                          in.ignore(std::numeric_limits<std::streamsize>::max());
                                                      });
    const auto took = std::chrono::steady_clock::now() - started;
    const std::string log = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(result.ok()) << readToTheEnd;
    EXPECT_EQ(*result, 128 + 9) << readToTheEnd;
    EXPECT_EQ(firstLine, "first");
    EXPECT_EQ(log, "ProcessUtil\tError:/bin/sh wrote nothing and did not end for 300 ms: it was stopped\n");
    EXPECT_LT(took, std::chrono::seconds(20)) << readToTheEnd;  // not the 30 s of the tool
  }
  ProcessUtil::setSilenceLimit(saved);
}

// An ignored signal stays ignored across exec, so the parent ignores SIGPIPE to see whether the
// child is reset. SigIgn is a hex mask in which signal n has bit n - 1; SIGPIPE is 13, which gives
// 0x1000. The parent's default is restored before the checks, so a failing one cannot leave it
// changed.
TEST(ProcessUtil, ChildGetsDefaultSignalHandling) {
  ::signal(SIGPIPE, SIG_IGN);
  // A tool writing into a closed pipe must end by SIGPIPE, as it would from a shell.
  auto result = ProcessUtil::run(
      {"/bin/sh", "-c", "v=$(awk '/SigIgn/ {print $2}' /proc/self/status); [ $((0x$v & 0x1000)) -eq 0 ]"});
  ::signal(SIGPIPE, SIG_DFL);
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(*result, 0) << "the child inherited ignored signals";
}

TEST(ProcessUtil, DrainsLargeOutputWithoutLogging) {
  testing::internal::CaptureStdout();
  // Both amounts exceed the usual 64 KiB pipe. Reading one stream to its end before the other
  // would leave the child blocked on standard error and the parent waiting for it.
  auto result = ProcessUtil::run({"/bin/sh", "-c", "head -c 4000000 /dev/zero; head -c 100000 /dev/zero >&2"});
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(*result, 0);
}

TEST(ProcessUtil, PassesArgumentsWithBlanksWholeAndClosesOtherDescriptors) {
  const std::string dir = test::makeScratchDir("proc");
  // The blank in the name would split the argument if the command were joined into one line and
  // parsed again.
  const std::string out = dir + "/a b.txt";
  int held[6];
  for (int& fd : held) fd = ::open("/dev/null", O_RDONLY);  // inheritable on purpose
  // The word sh after the script becomes $0 and the path becomes $1. printf adds no line end, so
  // the count of open descriptors follows the path directly in the file.
  auto result =
      ProcessUtil::run({"/bin/sh", "-c", "printf '%s' \"$1\" > \"$1\"; ls /proc/self/fd | wc -l >> \"$1\"", "sh", out});
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(*result, 0);
  const std::string text = test::readFile(out);
  // The file starts with the argument exactly as the child received it; what follows is parsed as
  // the count.
  EXPECT_EQ(text.substr(0, out.size()), out);
  // stdin, stdout, stderr and the listing's own descriptor: nothing of ours leaks
  EXPECT_LE(std::stoi(text.substr(out.size())), 4);
  for (int fd : held) ::close(fd);
}

}  // namespace
}  // namespace zov
