// Reading webpmux's information text.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>

#include "inputs/webp_info.h"
#include "support/test_support.h"

namespace zov {
namespace {

using WebpInfoParser::parseWebpInfo;

// Captures the parser's error output to keep it out of the test log. gtest allows one capture per
// stream at a time, so a test that wants to check stderr has to call parseWebpInfo itself.
Result<WebpInfo> parse(const std::string& text) {
  std::istringstream in(text);
  testing::internal::CaptureStderr();
  auto info = parseWebpInfo(in);
  testing::internal::GetCapturedStderr();
  return info;
}

// Builds a frame line with all eleven columns: number, width, height, alpha, x, y, duration,
// dispose, blend, image size and compression. The defaults describe a frame that is neither
// disposed nor blended.
std::string frameLine(int n, int x, int y, int durationMs, const char* dispose = "none", const char* blend = "no") {
  return std::to_string(n) + ":  50  40  yes  " + std::to_string(x) + "  " + std::to_string(y) + "  " +
         std::to_string(durationMs) + "  " + dispose + "  " + blend + "  1234  lossless\n";
}

// What webpmux 1.2 prints for rotating-squares.webp, first lines.
constexpr const char* kRealText =
    "Canvas size: 80 x 80\n"
    "Features present: animation transparency\n"
    "Background color : 0xFFFFFFFF  Loop Count : 0\n"
    "Number of frames: 3\n"
    "No.: width height alpha x_offset y_offset duration   dispose blend image_size  compression\n"
    "  1:    55    55   yes       12       12      120       none    no        716       lossy\n"
    "  2:    36    17   yes       12       50       90 background   yes        260       lossy\n"
    "  3:    55    55    no       -3        0       30       none   YES        790    lossless\n";

TEST(WebpInfo, ReadsTheRealTextWithPlacementAndCompositing) {
  const auto info = parse(kRealText);
  ASSERT_TRUE(info.ok()) << info.error().text;
  EXPECT_EQ(info->width, 80);
  EXPECT_EQ(info->height, 80);
  EXPECT_EQ(info->frameCount, 3);
  // The longest frame lasts 120 ms, and 1000 / 120 cut to a whole number is 8.
  EXPECT_EQ(info->fps, 8);
  // Each entry is x, y, dispose, blend. "background" sets the third and "yes" the fourth; "YES" in
  // the last line counts as well, so case does not matter there. Negative offsets are kept.
  const std::vector<WebpFrameOffset> frames = {{12, 12, false, false}, {12, 50, true, true}, {-3, 0, false, true}};
  EXPECT_EQ(info->frames, frames);
}

TEST(WebpInfo, EveryLineEndingCounts) {
  std::string text = kRealText;
  for (auto& c : text)
    if (c == '\n') c = '\r';
  const auto crOnly = parse(text);
  ASSERT_TRUE(crOnly.ok());
  EXPECT_EQ(crOnly->frames.size(), 3u);
  std::string crlf;
  // Every LF grows into CR LF, and the result must equal the CR-only one, so the pair does not
  // disturb the reading.
  for (char c : std::string(kRealText)) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(parse(crlf).value(), crOnly.value());
}

// The rate is 1000 divided by the longest duration, cut to a whole number: 100 ms gives 10 and 70
// ms gives 14. Zero and negative durations do not count as long as a positive one exists. 1500 ms
// would give 0 and is raised to 1.
TEST(WebpInfo, FrameRateFromTheLongestDurationAtLeastOne) {
  struct Case {
    std::vector<int> durations;
    int fps;
  } cases[] = {{{40, 40, 100}, 10}, {{40}, 25},  {{70}, 14},     {{0, 70, -5}, 14},
               {{1000}, 1},         {{1500}, 1}, {{5000, 40}, 1}};
  for (const auto& c : cases) {
    std::string text = "Canvas size: 10 x 10\n";
    // The texts built here have no "Number of frames" line, so that line is not required for a
    // result.
    for (std::size_t i = 0; i < c.durations.size(); ++i) text += frameLine(int(i) + 1, 0, 0, c.durations[i]);
    const auto info = parse(text);
    ASSERT_TRUE(info.ok()) << c.durations[0];
    EXPECT_EQ(info->fps, c.fps) << c.durations[0];
  }
}

// Blanks after the colon are tolerated, while nothing at all after it refuses the whole text, as a
// row of the table below shows. The notice goes to stdout, which can be captured here while parse
// captures stderr.
TEST(WebpInfo, BlankFrameCountIsLoggedAndLeftAlone) {
  testing::internal::CaptureStdout();
  const auto info = parse("Number of frames:   \n" + frameLine(1, 0, 0, 40));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "WebpInfo\tWebpInfo get frameCount fail!\n");
  ASSERT_TRUE(info.ok());
  EXPECT_EQ(info->frameCount, 0);
  // The blank second line must not reset the 7 read from the first.
  EXPECT_EQ(parse("Number of frames: 7\nNumber of frames: \t\n" + frameLine(1, 0, 0, 40))->frameCount, 7);
}

// Just the unreadable side falls to 0; the height of 300 and the frame after it are still read.
TEST(WebpInfo, BadCanvasSideBecomesZeroAndParsingGoesOn) {
  const auto info = parse("Canvas size: wide x 300\n" + frameLine(1, 5, 6, 40));
  ASSERT_TRUE(info.ok());
  EXPECT_EQ(info->width, 0);
  EXPECT_EQ(info->height, 300);
  EXPECT_EQ(info->frames.size(), 1u);
}

TEST(WebpInfo, LinesOfOtherKindsAreSkippedInAnyOrder) {
  // The frame line stands before the canvas line, so the reader cannot depend on webpmux's usual
  // order.
  const auto info = parse(frameLine(1, 10, 20, 70) + ":::\nNo.: width height\nCanvas size: 400 x 300\nabc: 5\n");
  ASSERT_TRUE(info.ok());
  EXPECT_EQ(info->width, 400);
  EXPECT_EQ(info->frames, (std::vector<WebpFrameOffset>{{10, 20, false, false}}));
}

// text is a std::string, not a char pointer, because several rows are put together from frameLine
// at run time.
struct BrokenCase {
  const char* name;
  std::string text;
};
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class WebpInfoBroken : public testing::TestWithParam<BrokenCase> {};

TEST_P(WebpInfoBroken, GivesNoResult) {
  const auto info = parse(GetParam().text);
  ASSERT_FALSE(info.ok());
  EXPECT_FALSE(info.error().text.empty());
}

// Added to most header rows so that the broken line alone accounts for the refusal; without a
// frame they would fail for lack of a frame rate anyway.
const std::string kGood = frameLine(1, 0, 0, 40);

// A damaged line voids the whole text, even after good frames. FrameLineShort lacks the
// compression column, and 2147483648 is one above the 32-bit range. The "x" between the canvas
// sides must be lower case, whereas a side that is no number is tolerated and read as 0.
INSTANTIATE_TEST_SUITE_P(
    Table, WebpInfoBroken,
    testing::Values(BrokenCase{"StillPicture", "Canvas size: 1 x 1\nNo features present.\n"}, BrokenCase{"Empty", ""},
                    BrokenCase{"NoDurationAboveZero", frameLine(1, 0, 0, 0)},
                    BrokenCase{"FrameCountWithNothingAfterColon", "Number of frames:\n" + kGood},
                    BrokenCase{"FrameCountWithoutColon", "Number of frames 3\n" + kGood},
                    BrokenCase{"FrameCountNotANumber", "Number of frames: three\n" + kGood},
                    BrokenCase{"UpperCaseX", "Canvas size: 400 X 300\n" + kGood},
                    BrokenCase{"CanvasWithoutValue", "Canvas size:\n" + kGood},
                    BrokenCase{"FrameLineShort", "3:  50  40  yes  10  20  70  none  no  1234\n"},
                    BrokenCase{"OffsetNotANumber", "3:  50  40  yes  ten  20  70  none  no  1234  lossy\n"},
                    BrokenCase{"OffsetBeyond32Bits", "3:  50  40  yes  2147483648  20  70  none  no  1234  lossy\n"},
                    BrokenCase{"SizeNotANumber", "3:  50  40  yes  1  20  70  none  no  12k  lossy\n"},
                    BrokenCase{"BrokenLineAfterGoodOnes", kGood + "2:  50  40  yes  1  2  x  none  no  1  lossy\n"}),
    test::caseName);

// The reason reaches the user's error line: a damaged file reads differently from a still one.
TEST(WebpInfo, SaysWhyATextGivesNoFrameRate) {
  for (const auto& [text, reason] :
       {std::pair<std::string, std::string>{"Failed to create mux object from file a.webp.\n",
                                            "webpmux cannot read it: Failed to create mux object from file a.webp."},
        {"", "webpmux printed nothing about it"},
        {"Canvas size: 1 x 1\nNo features present.\n", "webpmux lists no frames"},
        {"Canvas size: 8 x 8\n" + frameLine(1, 0, 0, 0), "every frame lasts 0 ms, which gives no frame rate"}}) {
    std::istringstream in(text);
    testing::internal::CaptureStderr();
    // Called directly, not through parse, because the capture above is already running on stderr.
    const auto info = parseWebpInfo(in);
    const std::string trace = testing::internal::GetCapturedStderr();
    ASSERT_FALSE(info.ok()) << text;
    EXPECT_EQ(info.error().text, reason) << text;
    EXPECT_TRUE(trace.ends_with("WebpInfo: " + reason + "\n")) << trace;  // after the pieces that are no number
  }
}

// One capture spans all calls, so the comparison at the end also proves that accepted numbers
// print nothing and that each refusal prints one line, in call order. Blanks around a number are
// trimmed. -2147483649 is one below the range and gives 0 instead of wrapping.
TEST(WebpInfo, IntegerHelpersTrimAndStayIn32Bits) {
  testing::internal::CaptureStderr();
  EXPECT_TRUE(WebpInfoParser::isInteger("  -12 "));
  EXPECT_TRUE(WebpInfoParser::isInteger("+7"));
  EXPECT_FALSE(WebpInfoParser::isInteger("12abc"));
  EXPECT_FALSE(WebpInfoParser::isInteger(""));
  EXPECT_FALSE(WebpInfoParser::isInteger("+-1"));
  EXPECT_EQ(WebpInfoParser::parseIntOrZero(" 2147483647"), 2147483647);
  EXPECT_EQ(WebpInfoParser::parseIntOrZero("-2147483649"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "WebpInfo: not a 32-bit integer: \"12abc\"\nWebpInfo: not a 32-bit integer: \"\"\n"
            "WebpInfo: not a 32-bit integer: \"+-1\"\nWebpInfo: not a 32-bit integer: \"-2147483649\"\n");
}

}  // namespace
}  // namespace zov
