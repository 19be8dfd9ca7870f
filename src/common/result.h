// A value or the reason there is none. Inner code returns an Error that already
// names the file and the cause; the driver, the command line and the window
// are the ones that log it.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace zov {

struct Error {
  std::string text;
};

template <typename T>
class Result {
 public:
  // A reference rather than a value: the extra move through a by-value
  // parameter makes GCC 12 at -O3 take a moved std::optional<std::string>
  // inside a std::variant for maybe uninitialized.
  Result(T&& value) : state_(std::move(value)) {}
  Result(const T& value) : state_(value) {}
  Result(Error error) : state_(std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const Error& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, Error> state_;
};

// For operations that give nothing back but may fail.
struct Ok {};
using Status = Result<Ok>;
inline Status okStatus() { return Ok{}; }

}  // namespace zov
