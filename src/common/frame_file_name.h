// Frame files are named by their index in at least three digits: 000.png,
// 042.png, 1000.png; a negative index keeps its sign within the three (-01.png).
#pragma once

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>

namespace zov {

// A conversion takes at most this many frames; later ones are never read.
inline constexpr int kMaxFrameCount = 1000;

inline std::string frameFileName(std::int64_t index) {
  char name[32];
  std::snprintf(name, sizeof name, "%03" PRId64 ".png", index);
  return name;
}

}  // namespace zov
