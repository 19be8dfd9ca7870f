// How both tools give up: one line on standard error, then a non-zero exit.
#pragma once

#include <cstdio>
#include <string>

namespace zov::tools {

// Exactly one line, even when a path holds a line break. Returns the exit code 1.
inline int failWithLine(const char* program, std::string message) {
  for (char& c : message) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  std::fprintf(stderr, "%s: %s\n", program, message.c_str());
  return 1;
}

}  // namespace zov::tools
