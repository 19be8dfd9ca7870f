// The wall-clock time, as the work folders and the timing lines use it.
#pragma once

#include <chrono>
#include <cstdint>

namespace zov {

// Milliseconds since 1970-01-01 00:00 UTC.
inline std::int64_t currentTimeMillis() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace zov
