// Threads the engine starts must never let an exception reach std::terminate.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

namespace zov {

// The message of what was caught, or "" when it carries none.
std::string caughtMessage(std::exception_ptr error);

// Prints what was caught, with its origin, on standard error.
void printCaught(std::string_view where, std::exception_ptr error);

// Runs body; anything it throws is printed on standard error and swallowed.
// Returns false when body threw.
bool runGuarded(std::string_view where, const std::function<void()>& body) noexcept;

// A thread whose body runs under runGuarded.
std::thread startGuardedThread(std::string where, std::function<void()> body);

}  // namespace zov
