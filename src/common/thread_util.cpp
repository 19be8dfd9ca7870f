/*
 * Turns whatever a thread body or callback throws into one trace line, with "unknown error"
 * standing in when there is no message.
 */
#include "common/thread_util.h"

#include <string>

#include "common/log_util.h"

namespace zov {

std::string caughtMessage(std::exception_ptr error) {
  try {
    // Rethrowing a null pointer is undefined, so null falls through to the empty text.
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
  }
  return "";
}

void printCaught(std::string_view where, std::exception_ptr error) {
  const std::string message = caughtMessage(error);
  LogUtil::trace(where, message.empty() ? "unknown error" : message);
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
  // The closure owns both values, because the thread may outlive the caller's.
  return std::thread([where = std::move(where), body = std::move(body)] { runGuarded(where, body); });
}

}  // namespace zov
