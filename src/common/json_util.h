// JSON documents from outside: parsed strictly (a repeated key in one object
// makes the document unparsable, malformed UTF-8 is repaired first) and read
// with typed defaults, the way commands and movie documents are written by hand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace zov::JsonUtil {

// Documents nested deeper than this are refused before parsing.
inline constexpr int kMaxDepth = 256;

// Throws nlohmann::json::exception when the text is no JSON document, and
// std::runtime_error for a repeated key or for more than maxValues values
// (scalars, arrays and objects). A byte-order mark is not white space to
// the parser and fails.
nlohmann::json parseStrict(std::string_view text, std::size_t maxValues = SIZE_MAX);

// Empties a document from its leaves up, allocating nothing, and leaves null.
// Destroying a large document directly first allocates a list as long as its
// largest array or object; when memory is short that fails inside a
// destructor and ends the process. Recurses once per level: for documents of
// parseStrict, at most kMaxDepth.
void release(nlohmann::json& value) noexcept;

// The member under key when it is an object (an array), else nullptr.
const nlohmann::json* objectAt(const nlohmann::json& object, std::string_view key);
const nlohmann::json* arrayAt(const nlohmann::json& object, std::string_view key);

// Text: absent or null gives the default, a string itself, anything else its JSON text.
std::string optText(const nlohmann::json& object, std::string_view key, std::string_view fallback);

// Whole number: a number truncated toward zero (saturating), a string that
// holds a number counts as that number; anything else counts as absent.
std::int32_t optInt(const nlohmann::json& object, std::string_view key, std::int32_t fallback);

// The same rule for one value, such as an array element.
std::int32_t asInt(const nlohmann::json& value, std::int32_t fallback);

// Float: as optInt, as a single-precision value. A string without a number
// ("NaN" included) counts as absent.
float optFloat(const nlohmann::json& object, std::string_view key, float fallback);

// Double: the same rules in double precision.
double optDouble(const nlohmann::json& object, std::string_view key, double fallback);

}  // namespace zov::JsonUtil
