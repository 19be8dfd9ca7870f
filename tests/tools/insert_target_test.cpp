/*
 * Runs parseInsertTarget over a table of texts and compares the whole parsed target, position
 * included. A row with no expected target must be refused, with an error text that quotes the
 * input. The rows mainly settle which colon splits off the position.
 */
#include "insert_target.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace zov::mp4edit {
namespace {

struct SpecCase {
  const char* name;
  const char* text;
  std::optional<InsertTarget> expected;  // absent: refused
};

void PrintTo(const SpecCase& c, std::ostream* os) { *os << c.name; }

class ParseInsertTarget : public ::testing::TestWithParam<SpecCase> {};

TEST_P(ParseInsertTarget, SplitsParentBoxFileAndPosition) {
  const SpecCase& c = GetParam();
  const auto got = parseInsertTarget(c.text);
  // Stops the case on a mismatch, because the lines below read value() or error() according to
  // what was expected.
  ASSERT_EQ(got.ok(), c.expected.has_value()) << (got.ok() ? "accepted" : got.error().text);
  if (c.expected) {
    EXPECT_EQ(got.value(), *c.expected);
  } else {
    EXPECT_NE(got.error().text.find(c.text), std::string::npos) << got.error().text;
  }
}

// Expected for a position too large for std::size_t: it is capped, not refused.
constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();

// A last colon counts only when a number follows: ":/w/a:b/zuxc.bin" keeps "a:b" in the path,
// while ":/w/a:12" gives "/w/a" and 12.
INSTANTIATE_TEST_SUITE_P(
    Mp4edit, ParseInsertTarget,
    ::testing::Values(SpecCase{"TopLevelWithPosition", ":/w/zuxc.bin:3", InsertTarget{"", "/w/zuxc.bin", 3}},
                      SpecCase{"NoPosition", ":/w/zuxc.bin", InsertTarget{"", "/w/zuxc.bin", std::nullopt}},
                      SpecCase{"ColonInBoxPath", ":/w/a:b/zuxc.bin:3", InsertTarget{"", "/w/a:b/zuxc.bin", 3}},
                      SpecCase{"ColonInBoxPathNoPosition", ":/w/a:b/zuxc.bin",
                               InsertTarget{"", "/w/a:b/zuxc.bin", std::nullopt}},
                      SpecCase{"PathEndingInNumberAfterColon", ":/w/a:12", InsertTarget{"", "/w/a", 12}},
                      SpecCase{"HugePositionAppends", ":box:99999999999999999999999", InsertTarget{"", "box", kMax}},
                      SpecCase{"ParentKeptForCaller", "moov:box:1", InsertTarget{"moov", "box", 1}},
                      SpecCase{"NoColon", "box.bin", std::nullopt}, SpecCase{"NoBoxFile", ":", std::nullopt},
                      SpecCase{"OnlyPosition", "::3", std::nullopt}),
    test::caseName);

}  // namespace
}  // namespace zov::mp4edit
