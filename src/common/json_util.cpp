#include "common/json_util.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

#include "common/number_text.h"

namespace zov::JsonUtil {
namespace {

using nlohmann::json;

// A number written in a string: the whole string, after trimming, must be a
// finite decimal number.
std::optional<double> numberInText(const std::string& text) {
  const std::string t = trimText(text);
  if (t.empty()) return std::nullopt;
  const char* begin = t.data();
  if (*begin == '+') ++begin;
  double value = 0;
  const auto [end, ec] = std::from_chars(begin, t.data() + t.size(), value, std::chars_format::general);
  if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<double> numberOf(const json& value) {
  if (value.is_number_integer())
    return value.is_number_unsigned() ? double(value.get<std::uint64_t>()) : double(value.get<std::int64_t>());
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) return numberInText(value.get<std::string>());
  return std::nullopt;
}

std::optional<double> numberAt(const json& object, std::string_view key) {
  if (!object.is_object()) return std::nullopt;
  const auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  return numberOf(*it);
}

// The deepest nesting of arrays and objects in JSON text, strings skipped;
// stops counting once past the limit.
int nestingDepth(std::string_view text, int limit) {
  int depth = 0, deepest = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size() && deepest <= limit; ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

// Throws at the first key that an object already holds, and at the value
// past maxValues.
class StrictCheck {
 public:
  explicit StrictCheck(std::size_t maxValues) : maxValues_(maxValues), valuesLeft_(maxValues) {}

  bool null() { return value(); }
  bool boolean(bool) { return value(); }
  bool number_integer(json::number_integer_t) { return value(); }
  bool number_unsigned(json::number_unsigned_t) { return value(); }
  bool number_float(json::number_float_t, const json::string_t&) { return value(); }
  bool string(json::string_t&) { return value(); }
  bool binary(json::binary_t&) { return value(); }
  bool start_object(std::size_t) {
    keysOfOpenObjects_.emplace_back();
    return value();
  }
  bool key(json::string_t& name) {
    if (!keysOfOpenObjects_.back().insert(name).second)
      throw std::runtime_error("duplicate key \"" + name + "\" in one object");
    return true;
  }
  bool end_object() {
    keysOfOpenObjects_.pop_back();
    return true;
  }
  bool start_array(std::size_t) { return value(); }
  bool end_array() { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

 private:
  bool value() {
    if (valuesLeft_ == 0)
      throw std::runtime_error("the JSON text holds more than " + std::to_string(maxValues_) + " values");
    --valuesLeft_;
    return true;
  }

  const std::size_t maxValues_;
  std::size_t valuesLeft_;
  std::vector<std::set<std::string>> keysOfOpenObjects_;
};

}  // namespace

json parseStrict(std::string_view text, std::size_t maxValues) {
  // The parser would skip a byte-order mark; to the command's rules it is not white space.
  if (text.substr(0, 3) == "\xEF\xBB\xBF")
    throw std::runtime_error("a byte-order mark is not allowed before the JSON text");
  // The parser recurses once per level: a hostile document nested deep enough would overflow the stack.
  if (nestingDepth(text, kMaxDepth) > kMaxDepth) throw std::runtime_error("the JSON text is nested too deep");
  const std::string repaired = repairUtf8(text);
  // Keys are checked in a pass of their own: the tree builder's hook for this
  // rescans the enclosing container after every value it closes, which takes
  // hours on one array of a few million objects. A pass that meets a syntax
  // error stops there, and the parse below reports it.
  StrictCheck check(maxValues);
  json::sax_parse(repaired, &check);
  // Built into a tree of our own, so that a parse that runs out of memory
  // half way lets its part go without the allocation a plain destruction makes.
  json document;
  try {
    nlohmann::detail::json_sax_dom_parser<json> builder(document, true);
    json::sax_parse(repaired, &builder);
  } catch (...) {
    release(document);
    throw;
  }
  return document;
}

void release(json& value) noexcept {
  // Leaves first: an emptied container is destroyed without a list of its children.
  if (value.is_array()) {
    auto& array = value.get_ref<json::array_t&>();
    while (!array.empty()) {
      release(array.back());
      array.pop_back();
    }
  } else if (value.is_object()) {
    auto& object = value.get_ref<json::object_t&>();
    while (!object.empty()) {
      release(object.begin()->second);
      object.erase(object.begin());
    }
  }
  value = nullptr;
}

const json* objectAt(const json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it != object.end() && it->is_object() ? &*it : nullptr;
}

const json* arrayAt(const json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it != object.end() && it->is_array() ? &*it : nullptr;
}

std::string optText(const json& object, std::string_view key, std::string_view fallback) {
  if (!object.is_object()) return std::string(fallback);
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::string(fallback);
  if (it->is_string()) return it->get<std::string>();
  return it->dump();
}

std::int32_t optInt(const json& object, std::string_view key, std::int32_t fallback) {
  const auto value = numberAt(object, key);
  return value ? doubleToInt(*value) : fallback;
}

std::int32_t asInt(const json& value, std::int32_t fallback) {
  const auto number = numberOf(value);
  return number ? doubleToInt(*number) : fallback;
}

float optFloat(const json& object, std::string_view key, float fallback) {
  const auto value = numberAt(object, key);
  if (!value) return fallback;
  // Beyond the float range the value becomes an infinity of its sign; the plain cast would be undefined.
  if (std::fabs(*value) > double(std::numeric_limits<float>::max())) return *value > 0 ? INFINITY : -INFINITY;
  return static_cast<float>(*value);
}

double optDouble(const json& object, std::string_view key, double fallback) {
  const auto value = numberAt(object, key);
  return value ? *value : fallback;
}

}  // namespace zov::JsonUtil
