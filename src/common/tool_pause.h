// The pause that the Lottie and QAZ inputs take on the conversion thread
// before they return (3000 ms): delivery follows at once, and the pause gives
// a product that another program wrote time to settle. One value for the
// whole process, which tests shorten; it is never made longer.
#pragma once

#include <cstdint>

namespace zov::ToolPause {

inline constexpr std::int32_t kDefaultMs = 3000;

// The environment variable through which a test shortens the pause of a
// program it starts: a whole number of milliseconds from 0 to kDefaultMs.
// Any other value is ignored.
inline constexpr const char* kShortenVariable = "ZOV_TOOL_PAUSE_MS";

// The current length in milliseconds: kDefaultMs, or what the environment or
// setDurationMs made of it.
std::int32_t durationMs();

// Sets the length for the rest of the process, clamped to 0..kDefaultMs.
void setDurationMs(std::int32_t ms);

// Sleeps on the calling thread for the current length.
void pause();

}  // namespace zov::ToolPause
