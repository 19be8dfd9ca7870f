#include <gtest/gtest.h>

#include "common/tool_pause.h"

namespace zov {
namespace {

TEST(ToolPause, ShortenedFromTheEnvironmentAndNeverLengthened) {
  EXPECT_EQ(ToolPause::durationMs(), 0);  // the test main shortens it through the environment
  ToolPause::setDurationMs(5000);
  EXPECT_EQ(ToolPause::durationMs(), ToolPause::kDefaultMs);
  ToolPause::setDurationMs(-1);
  EXPECT_EQ(ToolPause::durationMs(), 0);
}

}  // namespace
}  // namespace zov
