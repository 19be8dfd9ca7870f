/*
 * Runs a table of insert specs through the parser and compares either the parsed fields or the
 * refusal. Each row names the text and the expected result, and a row without a result must fail
 * with an error that quotes the text.
 */
#include "insert_spec.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace zov::mp4edit {
namespace {

struct SpecCase {
  const char* name;
  const char* text;
  std::optional<InsertSpec> expected;  // absent: refused
};

void PrintTo(const SpecCase& c, std::ostream* os) { *os << c.name; }

class ParseInsertSpec : public ::testing::TestWithParam<SpecCase> {};

TEST_P(ParseInsertSpec, SplitsParentBoxFileAndPosition) {
  const SpecCase& c = GetParam();
  const auto got = parseInsertSpec(c.text);
  // Stops the test on a mismatch, so value() and error() below are called only on a result that
  // holds them.
  ASSERT_EQ(got.ok(), c.expected.has_value()) << (got.ok() ? "accepted" : got.error().text);
  if (c.expected) {
    EXPECT_EQ(got.value(), *c.expected);
  } else {
    EXPECT_NE(got.error().text.find(c.text), std::string::npos) << got.error().text;
  }
}

constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();

// The first colon ends the parent, and a number after the last colon is the position. In
// ":/w/a:b/zuxc.bin" the last colon is followed by "b/zuxc.bin", which is no number, so it stays
// in the path. The 23-digit position exceeds 64 bits and becomes kMax.
INSTANTIATE_TEST_SUITE_P(
    Mp4edit, ParseInsertSpec,
    ::testing::Values(
        SpecCase{"TopLevelWithPosition", ":/w/zuxc.bin:3", InsertSpec{"", "/w/zuxc.bin", 3}},
        SpecCase{"NoPosition", ":/w/zuxc.bin", InsertSpec{"", "/w/zuxc.bin", std::nullopt}},
        SpecCase{"ColonInBoxPath", ":/w/a:b/zuxc.bin:3", InsertSpec{"", "/w/a:b/zuxc.bin", 3}},
        SpecCase{"ColonInBoxPathNoPosition", ":/w/a:b/zuxc.bin", InsertSpec{"", "/w/a:b/zuxc.bin", std::nullopt}},
        SpecCase{"PathEndingInNumberAfterColon", ":/w/a:12", InsertSpec{"", "/w/a", 12}},
        SpecCase{"HugePositionAppends", ":box:99999999999999999999999", InsertSpec{"", "box", kMax}},
        SpecCase{"ParentKeptForCaller", "moov:box:1", InsertSpec{"moov", "box", 1}},
        SpecCase{"NoColon", "box.bin", std::nullopt},
        SpecCase{"NoBoxFile", ":", std::nullopt},
        SpecCase{"OnlyPosition", "::3", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zov::mp4edit
