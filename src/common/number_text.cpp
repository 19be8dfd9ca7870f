#include "common/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>

namespace zov {
namespace {

struct Decimal {
  std::string digits;  // significant digits, no leading or trailing zeros
  int exponent = 0;    // value = 0.d1d2d3... * 10^(exponent + 1), i.e. d1 is at 10^exponent
};

// Splits the scientific text "d.ddde±xx" into digits and exponent.
Decimal parseScientific(std::string_view text) {
  Decimal d;
  const auto e = text.find('e');
  for (char c : text.substr(0, e))
    if (c >= '0' && c <= '9') d.digits.push_back(c);
  // from_chars rejects a leading plus, so it is stepped over: "e+07" gives 7, while "e-45" keeps
  // its minus.
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(), d.exponent);
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

// Parses in the type being printed: 1.4e-45 equals the smallest float only after rounding to
// float, not as a double.
template <typename F>
F readBack(const std::string& text) {
  if constexpr (std::is_same_v<F, float>) return std::strtof(text.c_str(), nullptr);
  else return std::strtod(text.c_str(), nullptr);
}

// Shortest digits that read back to the value; when one digit would do, the
// closest decimal of at most two digits is taken instead, so that the smallest
// subnormal float reads "1.4E-45" rather than "1.0E-45".
template <typename F>
Decimal shortestDecimal(F value) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  Decimal d = parseScientific(std::string_view(buf, res.ptr - buf));
  if (d.digits.size() == 1) {
    // Precision 1 means two digits. For the smallest float this turns "1e-45" into "1.4e-45",
    // which is kept because it reads back the same; for 1 it gives "1.0", whose zero is stripped
    // again.
    res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 1);
    std::string two(buf, res.ptr - buf);
    if (readBack<F>(two) == value) d = parseScientific(two);
  }
  return d;
}

template <typename F>
std::string decimalText(F value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  // signbit also catches negative zero, which prints as "-0.0"; a comparison with 0 would miss it.
  std::string out = std::signbit(value) ? "-" : "";
  const F magnitude = std::fabs(value);
  if (magnitude == 0) return out + "0.0";
  const Decimal d = shortestDecimal(magnitude);
  if (magnitude >= F(1e-3) && magnitude < F(1e7)) {
    if (d.exponent >= 0) {
      const std::size_t intDigits = std::size_t(d.exponent) + 1;
      std::string digits = d.digits;
      // Fills up whole numbers whose trailing zeros were stripped: 100 has the digit "1" and
      // exponent 2, so it needs three integer digits and becomes "100.0". For 1234.5 the digits
      // "12345" are split after the fourth instead.
      if (digits.size() < intDigits) digits.append(intDigits - digits.size(), '0');
      out += digits.substr(0, intDigits);
      out += '.';
      out += digits.size() > intDigits ? digits.substr(intDigits) : "0";
    } else {
      out += "0.";
      // Zeros between the point and the first digit: 0.0025 has exponent -3, so two zeros go
      // before "25".
      out.append(std::size_t(-d.exponent - 1), '0');
      out += d.digits;
    }
    return out;
  }
  out += d.digits[0];
  out += '.';
  out += d.digits.size() > 1 ? d.digits.substr(1) : "0";
  out += 'E';
  out += std::to_string(d.exponent);
  return out;
}

template <typename I, typename F>
I saturatingCast(F value) {
  // NaN must go first: it fails both comparisons below and would reach the cast, which is
  // undefined for it.
  if (std::isnan(value)) return 0;
  // The limit itself may round up when converted: the largest 64-bit integer becomes 2^63 as a
  // double. Using >= catches that value too, which the cast could not represent.
  if (value >= F(std::numeric_limits<I>::max())) return std::numeric_limits<I>::max();
  if (value <= F(std::numeric_limits<I>::min())) return std::numeric_limits<I>::min();
  return static_cast<I>(value);
}

}  // namespace

std::string floatText(float value) { return decimalText(value); }
std::string doubleText(double value) { return decimalText(value); }

std::int32_t floatToInt(float value) { return saturatingCast<std::int32_t>(value); }
std::int32_t doubleToInt(double value) { return saturatingCast<std::int32_t>(value); }
std::int64_t doubleToLong(double value) { return saturatingCast<std::int64_t>(value); }

std::optional<std::uint64_t> wholeNumberUpTo(std::string_view text, std::uint64_t max) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec == std::errc::result_out_of_range) return max;
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return std::min(value, max);
}

std::optional<std::uint64_t> wholeNumberFromEnvironment(const char* name, std::uint64_t max) {
  const char* text = std::getenv(name);
  if (!text) return std::nullopt;
  return wholeNumberUpTo(text, max);
}

std::string trimText(std::string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= 32) ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32) --end;
  return std::string(text.substr(begin, end - begin));
}

std::string listText(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ", ";
    out += items[i];
  }
  return out + "]";
}

bool endsWithIgnoreCase(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  // Only A to Z are folded, so the result does not depend on the locale and bytes of multi-byte
  // characters must match exactly.
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  const std::string_view tail = text.substr(text.size() - suffix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i)
    if (lower(tail[i]) != lower(suffix[i])) return false;
  return true;
}

namespace {

// The UTF-8 sequence that starts at i: its length, and whether it is valid. A
// bad sequence spans one maximal bad subpart: the lead byte and as many
// continuation bytes as were still allowed.
std::pair<std::size_t, bool> utf8SequenceAt(std::string_view bytes, std::size_t i) {
  const std::size_t n = bytes.size();
  auto byteAt = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  const unsigned char b = byteAt(i);
  if (b < 0x80) return {1, true};
  int length = 0;
  // The narrower ranges set below refuse overlong forms (after E0 and F0) and code points above
  // U+10FFFF (after F4).
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b >= 0xC2 && b <= 0xDF) length = 2;
  else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;  // no surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  }
  // A stray continuation byte or a lead that is not allowed spans one byte, so callers still move
  // forward.
  if (length == 0) return {1, false};
  std::size_t k = 1;
  for (; k < std::size_t(length) && i + k < n; ++k) {
    const unsigned char c = byteAt(i + k);
    const unsigned char min = k == 1 ? lo : 0x80, max = k == 1 ? hi : 0xBF;
    if (c < min || c > max) break;
  }
  // k stops at the first unfit byte or at the end of the text. E2 82 41 gives length 2 and
  // invalid, leaving 41 to be read as a character of its own.
  return {k, k == std::size_t(length)};
}

}  // namespace

std::string repairUtf8(std::string_view bytes) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  // Only a starting size: a lone bad byte grows to the three bytes of the replacement, so the
  // result can be longer than the input.
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const auto [length, valid] = utf8SequenceAt(bytes, i);
    if (valid) out.append(bytes.substr(i, length));
    else out += kReplacement;
    i += length;
  }
  return out;
}

// Stops at the first malformed sequence; empty input counts as valid.
bool isValidUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const auto [length, valid] = utf8SequenceAt(bytes, i);
    if (!valid) return false;
    i += length;
  }
  return true;
}

}  // namespace zov
