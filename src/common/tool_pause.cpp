/*
 * Sleeps for one process-wide length, taken from the environment on first use and held in an
 * atomic, so one thread may set it while another reads it.
 */
#include "common/tool_pause.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <string_view>
#include <thread>

namespace zov::ToolPause {
namespace {

std::int32_t fromEnvironment() {
  const char* text = std::getenv(kShortenVariable);
  if (!text) return kDefaultMs;
  const std::string_view digits(text);
  std::int32_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The end test refuses trailing text: "50ms" parses as 50 but stops before "ms", so it gives
  // kDefaultMs.
  if (ec != std::errc() || end != digits.data() + digits.size() || value < 0 || value > kDefaultMs) return kDefaultMs;
  return value;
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
