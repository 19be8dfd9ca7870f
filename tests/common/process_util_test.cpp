#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <istream>
#include <string>
#include <thread>

#include "common/process_util.h"
#include "support/test_support.h"

namespace zov {
namespace {

TEST(ProcessUtil, ReportsExitCodes) {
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
  EXPECT_FALSE(ProcessUtil::runReadingOutput({"/no/such/program"}, [&](std::istream&) { called = true; }).ok());
  EXPECT_FALSE(called);
}

TEST(ProcessUtil, MissingProgramIsAnErrorNotAnExitCode) {
  testing::internal::CaptureStdout();
  auto result = ProcessUtil::run({"/no/such/program"});
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  ASSERT_FALSE(result.ok());
  EXPECT_NE(result.error().text.find("/no/such/program"), std::string::npos);
  EXPECT_FALSE(ProcessUtil::run({"no-such-program-anywhere"}).ok());
}

TEST(ProcessUtil, LogsStandardErrorOfFailedProgramLineByLine) {
  testing::internal::CaptureStdout();
  auto result = ProcessUtil::run({"/bin/sh", "-c", "printf 'x\\r\\ny\\n' >&2; echo out; exit 1"});
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(*result, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR\tx\ny\n\n");
}

TEST(ProcessUtil, DrainsLargeOutputWithoutLogging) {
  testing::internal::CaptureStdout();
  auto result = ProcessUtil::run({"/bin/sh", "-c", "head -c 4000000 /dev/zero; head -c 100000 /dev/zero >&2"});
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(*result, 0);
}

TEST(ProcessUtil, PassesArgumentsWithBlanksWholeAndClosesOtherDescriptors) {
  const std::string dir = test::makeScratchDir("proc");
  const std::string out = dir + "/a b.txt";
  int held[6];
  for (int& fd : held) fd = ::open("/dev/null", O_RDONLY);  // inheritable on purpose
  auto result = ProcessUtil::run({"/bin/sh", "-c", "printf '%s' \"$1\" > \"$1\"; ls /proc/self/fd | wc -l >> \"$1\"", "sh", out});
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(*result, 0);
  const std::string text = test::readFile(out);
  EXPECT_EQ(text.substr(0, out.size()), out);
  // stdin, stdout, stderr and the listing's own descriptor: nothing of ours leaks
  EXPECT_LE(std::stoi(text.substr(out.size())), 4);
  for (int fd : held) ::close(fd);
}

}  // namespace
}  // namespace zov
