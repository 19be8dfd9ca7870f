// Text and number conventions that users see in files, logs and names,
// spelled out here once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zov {

// The shortest decimal that reads back to the same float, with at least one
// digit after the point; exponent form ("1.0E7", "2.5E-4") outside [1e-3, 1e7).
std::string floatText(float value);

// The same rules for a double ("4.9E-324", "0.1").
std::string doubleText(double value);

// Float to integer: toward zero, NaN gives 0, every narrowing saturates
// (values beyond the range give the nearest limit).
std::int32_t floatToInt(float value);
std::int32_t doubleToInt(double value);
std::int64_t doubleToLong(double value);

// Removes leading and trailing characters of code 32 and below.
std::string trimText(std::string_view text);

// An optional text as the text forms write it: an unset one is "null".
inline std::string textOrNull(const std::optional<std::string>& text) { return text ? *text : "null"; }
// The message, or "null" when it is empty.
inline std::string orNull(std::string message) { return message.empty() ? "null" : message; }

// A whole number in decimal digits only (no sign, no blank), held at max
// when it is larger; nothing for any other text, the empty one included.
std::optional<std::uint64_t> wholeNumberUpTo(std::string_view text, std::uint64_t max);

// The same reading of an environment variable's value; nothing when it is unset.
std::optional<std::uint64_t> wholeNumberFromEnvironment(const char* name, std::uint64_t max);

// A list as the logs write one: "[a, b, c]".
std::string listText(const std::vector<std::string>& items);

// Whether text ends with suffix, ASCII letters compared without case.
bool endsWithIgnoreCase(std::string_view text, std::string_view suffix);

inline const char* boolText(bool value) { return value ? "true" : "false"; }

// Replaces every malformed UTF-8 sequence by U+FFFD, one per maximal bad
// subpart, as a decoder with replacement does.
std::string repairUtf8(std::string_view bytes);

// Whether the bytes are UTF-8 without a single malformed sequence.
bool isValidUtf8(std::string_view bytes);

}  // namespace zov
