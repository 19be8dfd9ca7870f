/*
 * Splits the insertion argument at its first and last colon: ":a:b.box:2" gives an empty parent,
 * the box file "a:b.box" and position 2.
 */
#include "insert_target.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace zov::mp4edit {

Result<InsertTarget> parseInsertTarget(std::string_view text) {
  const std::string shape = "\"" + std::string(text) + "\" is not <parent path>:<box file>[:<position>]";
  const std::size_t firstColon = text.find(':');
  if (firstColon == std::string_view::npos) return Error{"insertion " + shape};
  InsertTarget target;
  target.parentPath = std::string(text.substr(0, firstColon));
  std::string_view rest = text.substr(firstColon + 1);

  const std::size_t lastColon = rest.rfind(':');
  // In ":7" there is no second colon, so 7 is the box file and not a position.
  if (lastColon != std::string_view::npos) {
    const std::string_view tail = rest.substr(lastColon + 1);
    // Only digits count, so signs and blanks stay in the path and from_chars can fail only by
    // overflow.
    const bool isNumber =
        !tail.empty() && std::all_of(tail.begin(), tail.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (isNumber) {
      std::size_t value = 0;
      const auto [end, ec] = std::from_chars(tail.data(), tail.data() + tail.size(), value);
      target.position = ec == std::errc::result_out_of_range ? std::numeric_limits<std::size_t>::max() : value;
      (void)end;
      rest = rest.substr(0, lastColon);
    }
  }
  // Reached by ":" and by "::3", where removing the position leaves nothing.
  if (rest.empty()) return Error{"insertion " + shape + ": the box file is missing"};
  target.boxFile = std::string(rest);
  return target;
}

}  // namespace zov::mp4edit
