/*
 * Pins what LogUtil writes and where: tagged lines on standard output while no sink is registered,
 * traces on standard error, and calls to a LogSink once setSink has installed one. The sink slot
 * is shared by the process, so the tests of the printed form rely on it being empty.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "common/log_util.h"

namespace zov {
namespace {

TEST(LogUtil, PrintsTabFormWithoutSink) {
  testing::internal::CaptureStdout();
  LogUtil::logInfo("AnimTool", "start create");
  LogUtil::logError("ZovCommand", "Execute CMD failed: not support");
  LogUtil::logWarning("GetMaskFrame", "x\ny");
  // A line break inside a message is written as it stands, so the continuation line carries no
  // tag.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "AnimTool\tstart create\n"
            "ZovCommand\tError:Execute CMD failed: not support\n"
            "GetMaskFrame\tWarning:x\ny\n");
}

// A traced failure goes to standard error only; traceError adds its one log line.
TEST(LogUtil, TraceGoesToStandardErrorAndTraceErrorLogsOnce) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  LogUtil::trace("Md5Util", "reading x failed");
  LogUtil::traceError("QazCache", "copying a failed: No such file", "cannot copy a: No such file");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Md5Util: reading x failed\n"
            "QazCache: copying a failed: No such file\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "QazCache\tError:cannot copy a: No such file\n");
}

TEST(LogUtil, LinesOfManyThreadsStayWhole) {
  testing::internal::CaptureStdout();
  std::vector<std::thread> workers;
  // A long message makes it likelier that lines written in several pieces would be seen
  // interleaved.
  const std::string message(300, 'm');
  for (int t = 0; t < 8; ++t)
    workers.emplace_back([&] {
      for (int i = 0; i < 200; ++i) LogUtil::logInfo("FramePacker", message);
    });
  for (auto& w : workers) w.join();
  const std::string out = testing::internal::GetCapturedStdout();
  std::size_t lines = 0, pos = 0;
  const std::string expected = "FramePacker\t" + message;
  // A torn line fails the comparison, a missing last line end fails the search, and the final
  // count of 1600 catches lost lines.
  while (pos < out.size()) {
    const auto end = out.find('\n', pos);
    ASSERT_NE(end, std::string::npos);
    ASSERT_EQ(out.substr(pos, end - pos), expected);
    ++lines;
    pos = end + 1;
  }
  EXPECT_EQ(lines, 8u * 200u);
}

struct RecordingSink : LogSink {
  // Texts are copied, because a string_view does not own its characters and they may be gone after
  // the call.
  std::vector<std::string> calls;
  void logInfo(std::string_view t, std::string_view m) override {
    calls.push_back("I " + std::string(t) + " " + std::string(m));
  }
  void logError(std::string_view t, std::string_view m) override {
    calls.push_back("E " + std::string(t) + " " + std::string(m));
  }
  void logWarning(std::string_view t, std::string_view m) override {
    calls.push_back("W " + std::string(t) + " " + std::string(m));
  }
};

TEST(LogUtil, RegisteredSinkReceivesEveryLineInstead) {
  static RecordingSink sink;  // the slot is process-wide and never emptied
  LogUtil::setSink(&sink);
  testing::internal::CaptureStdout();
  LogUtil::logInfo("A", "one");
  LogUtil::logError("B", "two");
  LogUtil::logWarning("C", "three");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(sink.calls, (std::vector<std::string>{"I A one", "E B two", "W C three"}));
  // Later tests in the same process capture standard output and would find it empty if the sink
  // stayed in place.
  LogUtil::setSink(nullptr);
}

}  // namespace
}  // namespace zov
