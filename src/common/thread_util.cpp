#include "common/thread_util.h"

#include <cstdio>
#include <string>

namespace zov {

void printCaught(std::string_view where, std::exception_ptr error) {
  std::string text = std::string(where) + ": ";
  try {
    if (error) std::rethrow_exception(error);
    text += "unknown error";
  } catch (const std::exception& e) {
    text += e.what();
  } catch (...) {
    text += "unknown error";
  }
  std::fprintf(stderr, "%s\n", text.c_str());
}

bool runGuarded(std::string_view where, const std::function<void()>& body) noexcept {
  try {
    body();
    return true;
  } catch (...) {
    printCaught(where, std::current_exception());
    return false;
  }
}

std::thread startGuardedThread(std::string where, std::function<void()> body) {
  return std::thread([where = std::move(where), body = std::move(body)] { runGuarded(where, body); });
}

}  // namespace zov
