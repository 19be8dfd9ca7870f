/*
 * Covers the helpers that turn numbers into text and back and those that trim, repair and check
 * text. Tables or short lists pair inputs with exact results, chosen mostly at the edges where a
 * rule changes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "common/number_text.h"

namespace zov {
namespace {

struct FloatCase {
  float value;
  const char* text;
};

// Plain notation reaches from 0.001 up to just below ten million: 9999999 prints as 9999999.0, but
// 1.0e7 prints as 1.0E7. At least one digit follows the point.
TEST(FloatText, ShortestRoundTripWithExponentOutsideTheMiddleRange) {
  const FloatCase cases[] = {
      {1.0f, "1.0"},
      {24.0f, "24.0"},
      {0.5f, "0.5"},
      {1.5f, "1.5"},
      {12.5f, "12.5"},
      {0.0f, "0.0"},
      {-0.0f, "-0.0"},
      {1.0e7f, "1.0E7"},
      {9999999.0f, "9999999.0"},
      {2.5e-4f, "2.5E-4"},
      {0.001f, "0.001"},
      {0.1f, "0.1"},
      {0.3f, "0.3"},
      {100.0f, "100.0"},
      {1.2f, "1.2"},
      {-3.75f, "-3.75"},
      {123456.79f, "123456.79"},
      {std::numeric_limits<float>::denorm_min(), "1.4E-45"},
      {std::numeric_limits<float>::max(), "3.4028235E38"},
      {std::numeric_limits<float>::quiet_NaN(), "NaN"},
      {std::numeric_limits<float>::infinity(), "Infinity"},
  };
  // Comparing texts lets NaN be checked and tells -0.0 from 0.0, which compare equal as numbers.
  for (const auto& c : cases) EXPECT_EQ(floatText(c.value), c.text) << c.text;
}

TEST(FloatText, DoubleFormUsesTheSameRules) {
  EXPECT_EQ(doubleText(0.1), "0.1");
  EXPECT_EQ(doubleText(1.0e7), "1.0E7");
  // Two digits are kept here although 5E-324 would read back as the same double.
  EXPECT_EQ(doubleText(std::numeric_limits<double>::denorm_min()), "4.9E-324");
  EXPECT_EQ(doubleText(400.0), "400.0");
}

// A plain cast of NaN or of an out-of-range value is undefined in C++, so the helpers must settle
// these cases before converting.
TEST(FloatToInt, TruncatesAndSaturates) {
  EXPECT_EQ(floatToInt(2.9f), 2);
  EXPECT_EQ(floatToInt(-2.9f), -2);
  EXPECT_EQ(floatToInt(std::nanf("")), 0);
  EXPECT_EQ(floatToInt(3.0e9f), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(floatToInt(-3.0e9f), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(floatToInt(std::numeric_limits<float>::infinity()), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(doubleToInt(-1e300), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(doubleToLong(std::nan("")), 0);
}

// Too large is not an error: 9223372037 becomes the maximum 9223372036, and so does a number that
// overflows 64 bits. nullopt is kept for text that is empty or holds a non-digit.
TEST(WholeNumberUpTo, TakesDigitsOnlyAndHoldsLargeOnesAtTheMaximum) {
  struct Case {
    const char* text;
    std::optional<std::uint64_t> value;
  } cases[] = {
      {"0", 0},
      {"42", 42},
      {"007", 7},
      {"9223372036", 9223372036},
      {"9223372037", 9223372036},
      {"99999999999999999999999", 9223372036},
      {"", std::nullopt},
      {"+5", std::nullopt},
      {"-1", std::nullopt},
      {" 5", std::nullopt},
      {"5 ", std::nullopt},
      {"1x", std::nullopt},
      {"1.5", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(wholeNumberUpTo(c.text, 9223372036), c.value) << '"' << c.text << '"';
}

TEST(TrimText, RemovesControlCharactersAndBlanksAtBothEnds) {
  EXPECT_EQ(trimText("  logo \t\n"), "logo");
  // The literal is split because a hex escape would otherwise swallow the letters a and b as
  // further digits.
  EXPECT_EQ(trimText("\x01"
                     "a b"
                     "\x1f"),
            "a b");
  EXPECT_EQ(trimText("   "), "");
}

TEST(RepairUtf8, ReplacesEachBadSequence) {
  EXPECT_EQ(repairUtf8("plain"), "plain");
  EXPECT_EQ(repairUtf8("\xC3\xA9"), "\xC3\xA9");
  EXPECT_EQ(repairUtf8("a\xFF"
                       "b"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(repairUtf8("\xE2\x82"), "\xEF\xBF\xBD");                              // truncated sequence: one replacement
  // ED cannot be followed by A0, so each byte is replaced by itself, whereas E2 82 above is a
  // proper beginning and counts as one.
  EXPECT_EQ(repairUtf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // surrogate
  EXPECT_EQ(repairUtf8("\xF0\x9F\x98\x80"), "\xF0\x9F\x98\x80");
}

TEST(IsValidUtf8, RefusesWhatRepairWouldChange) {
  // The last entry is the replacement character itself, so text that has been repaired passes.
  for (const char* good : {"", "plain", "\xC3\xA9", "\xF0\x9F\x98\x80", "\xEF\xBF\xBD"})
    EXPECT_TRUE(isValidUtf8(good)) << good;
  for (const char* bad : {"a\xFF", "\xE2\x82", "\xED\xA0\x80", "\xC0\xAF", "\xF4\x90\x80\x80"})
    EXPECT_FALSE(isValidUtf8(bad)) << bad;
}

}  // namespace
}  // namespace zov
