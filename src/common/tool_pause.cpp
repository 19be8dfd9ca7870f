#include "common/tool_pause.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "common/number_text.h"

namespace zov::ToolPause {
namespace {

// A value above the default is held there, so the pause is never made
// longer; anything that is not a whole number gives the default.
std::int32_t fromEnvironment() {
  return std::int32_t(wholeNumberFromEnvironment(kShortenVariable, kDefaultMs).value_or(kDefaultMs));
}

std::atomic<std::int32_t>& current() {
  static std::atomic<std::int32_t> ms{fromEnvironment()};
  return ms;
}

}  // namespace

std::int32_t durationMs() { return current().load(); }

void setDurationMs(std::int32_t ms) { current().store(std::clamp(ms, 0, kDefaultMs)); }

void pause() {
  const std::int32_t ms = durationMs();
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace zov::ToolPause
