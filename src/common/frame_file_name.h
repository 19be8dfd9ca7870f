// Frame files are named by their index in at least three digits: 000.png, 042.png, 1000.png.
#pragma once

#include <cstdio>
#include <string>

namespace zov {

// A conversion takes at most this many frames; later ones are never read.
inline constexpr int kMaxFrameCount = 1000;

inline std::string frameFileName(int index) {
  char name[32];
  std::snprintf(name, sizeof name, "%03d.png", index);
  return name;
}

}  // namespace zov
