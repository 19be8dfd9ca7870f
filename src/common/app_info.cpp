/*
 * Hands out the base folder from an atomically swappable function, or "." while none is set.
 */
#include "common/app_info.h"

#include <atomic>

namespace zov {
namespace {
std::atomic<std::string (*)()> gRule{nullptr};
}

std::string appBaseDir() {
  if (auto rule = gRule.load()) return rule();
  return ".";
}

void setAppBaseDirRule(std::string (*rule)()) { gRule.store(rule); }

}  // namespace zov
