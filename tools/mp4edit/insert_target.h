// The argument of "--insert": <parent path>:<box file>[:<position>].
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace zov::mp4edit {

struct InsertTarget {
  std::string parentPath;  // empty: a top-level box
  std::string boxFile;
  std::optional<std::size_t> position;  // absent: append
  bool operator==(const InsertTarget&) const = default;
};

// The parent path runs to the first ":". A position is the decimal number
// after the last ":"; the box file is everything in between, so a box file
// path may itself hold ":". When the text after the last ":" is not a number,
// it belongs to the box file path and no position is given. A position too
// large to represent is past any end and so appends.
Result<InsertTarget> parseInsertTarget(std::string_view text);

}  // namespace zov::mp4edit
