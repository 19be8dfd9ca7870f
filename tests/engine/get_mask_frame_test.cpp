/*
 * Checks how the masks of dynamic sources are placed in the room that the colour and alpha areas
 * leave in a packed frame. Two passes share the placing rules: measuring (measureMasks,
 * measureAllMasks) records each source's size and may make the video taller, and packing
 * (createMaskFrame) draws into a canvas of fixed size and reports where each mask went. MaskTest
 * writes the mask pictures to disk, keeps the shared CommonArg and runs either pass; a layout or a
 * full check has to come first, because both passes read the areas and the video size from that
 * argument. The last tests cover the pixel helpers alone.
 */
#include "engine/get_mask_frame.h"

#include <gtest/gtest.h>

#include "common/frame_file_name.h"
#include "common/path_text.h"
#include "engine/common_arg_tool.h"
#include "packing_test_util.h"
#include "support/test_support.h"

namespace zov {
namespace {

using test::LogRecorder;

constexpr std::uint32_t kInk = 0xFF000000;  // opaque black: a white mask pixel

// A conversion with dynamic sources whose mask frames are opaque boxes.
class MaskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LogRecorder::instance().clear();
    arg_.isZuxx = true;
    arg_.gap = 4;
  }

  // Lays out a colour frame of w × h at scale 0.5 as the check does, before rounding.
  void layout(int w, int h) {
    const auto l = CommonArgTool::layoutAreas(w, h, 0.5f);
    arg_.rgbFrame = FrameRect{0, 0, w, h};
    arg_.aFrame = l.aFrame;
    arg_.alphaBelow = l.alphaBelow;
    // Left unrounded, so the expected numbers follow from the areas: 200 × 200 gives a width of
    // 200 + 4 + 100 = 304 and a height of 200.
    arg_.videoW = std::int32_t(l.videoW);
    arg_.videoH = std::int32_t(l.videoH);
  }

  // A source whose frame i holds `box` inked in a canvas just large enough (or `canvasW` × `canvasH`).
  SrcEntry& addSource(std::vector<std::pair<int, FrameRect>> boxes, int canvasW = 0, int canvasH = 0) {
    // The position in the list also becomes the folder name, the id and the z order, so tests can
    // tell sources apart by index.
    const std::size_t k = arg_.srcList.items.size();
    const std::string dir = test::makeScratchDir("mask" + std::to_string(k)) + "/";
    for (const auto& [i, box] : boxes) {
      // Three transparent pixels to the right and below make the canvas larger than the box, so
      // the box has to be found from the alpha and cannot be taken from the picture size.
      Image image(canvasW ? canvasW : box.x + box.w + 3, canvasH ? canvasH : box.y + box.h + 3);
      for (int y = box.y; y < box.y + box.h; ++y)
        for (int x = box.x; x < box.x + box.w; ++x) image.set(x, y, kInk);
      test::writeImage(dir + frameFileName(i), image);
    }
    SrcEntry e;
    e.srcId = std::to_string(k);
    e.z = std::int32_t(k);
    e.srcType = "img";
    e.maskPath = dir;
    arg_.srcList.items.push_back(e);
    // Refers to the entry inside the shared argument, so a test can read the size that a later
    // measuring pass stores there.
    return arg_.srcList.items.back();
  }

  // No entry at all and an entry without masks both give an empty list; tests that care about the
  // difference check has_value first.
  std::vector<FrameRect> placed(const std::optional<MaskFrame>& frame) {
    std::vector<FrameRect> out;
    if (frame)
      for (const auto& obj : frame->obj) out.push_back(obj.mFrame);
    return out;
  }

  Result<std::optional<MaskFrame>> tryPack(int i = 0) {
    // A fresh black canvas at the current video size, because packing refuses any other size. A
    // test that changes videoH has to do so before this call.
    packed_ = Image(arg_.videoW, arg_.videoH, 0xFF000000u);
    return GetMaskFrame().createMaskFrame(i, arg_, packed_);
  }

  // The packing pass of frame i, which must not fail.
  std::optional<MaskFrame> pack(int i = 0) {
    Result<std::optional<MaskFrame>> frame = tryPack(i);
    // The ASSERT macros need a function that returns void, so this one records the failure and
    // hands back no frame.
    EXPECT_TRUE(frame.ok()) << frame.error().text;
    return frame ? std::move(*frame) : std::nullopt;
  }

  // Filters by level and tag, so log lines from other parts do not disturb the exact comparisons.
  std::vector<std::string> warnings() { return LogRecorder::instance().linesStartingWith("W GetMaskFrame "); }

  CommonArg arg_;
  Image packed_;
};

struct PixelAt {
  int x, y;
  std::uint32_t colour;
};

// Sources whose frame 0 holds one inked box each, placed in one pass over a
// colour frame laid out at scale 0.5.
struct PlaceCase {
  const char* name;
  int w, h;                       // the colour frame
  std::vector<FrameRect> boxes;   // one source each, in a canvas just large enough
  bool measuring;                 // the measuring pass, which may grow, instead of packing
  int videoH;                     // packing: the canvas height, 0 for the laid-out one
  // In the first case the shelf starts at (204, 104), below the 100 × 100 alpha area and a gap.
  // The 80 wide mask ends at column 283; the next would start at 288 and need 60 columns where 16
  // are left, so it opens a new shelf at y = 104 + 40 + 4 = 148.
  std::vector<FrameRect> placed;  // packing: where the masks went, in source order
  // Each shrink is logged with its factor. A mask of 80 × 120 with 96 rows left gets 96 / 120 =
  // 0.8 and becomes 64 × 96; one of 150 × 40 on a shelf 100 wide gets 0.6666667 and becomes 100 ×
  // 26, the fraction cut off. Beside the cursor at 288, 16 columns for a width of 60 give
  // 0.26666668.
  std::vector<std::string> warnings;
  std::vector<PixelAt> pixels;  // packing: pixels of the packed frame
};
// GoogleTest finds this by the argument's type, so it has to stay in the namespace of PlaceCase.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class MaskPlacement : public MaskTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(MaskPlacement, FillsShelvesAndShrinksToTheRoomLeft) {
  const PlaceCase& c = GetParam();
  layout(c.w, c.h);
  for (const FrameRect& box : c.boxes) addSource({{0, box}});
  if (c.measuring) {
    // Growth is allowed here, yet the expected outcome is a shrink: some height is left on the
    // shelf, and the mask is fitted into it.
    arg_.growAllowed = true;
    const Result<int> measured = GetMaskFrame::measureMasks(0, arg_);
    ASSERT_TRUE(measured.ok()) << measured.error().text;
  } else {
    // 208 is the laid-out height of 200 rounded up to 16. Packing sees that rounded canvas, so 104
    // rows are left instead of 96 and the same mask becomes 69 × 104.
    if (c.videoH) arg_.videoH = c.videoH;
    const auto frame = pack();
    // Stops here on a missing entry, because the lines below dereference it.
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->i, 0);
    EXPECT_EQ(placed(frame), c.placed);
    for (std::size_t k = 0; k < frame->obj.size(); ++k) {
      // Every case expects all its masks to be placed, so the object index equals the source
      // index.
      EXPECT_EQ(frame->obj[k].srcId, std::to_string(k));
      EXPECT_EQ(frame->obj[k].frame, c.boxes[k]) << k;  // the box itself is never scaled
    }
    // The samples sit on the corners of the first mask and one pixel to its right, which catches a
    // block that is one column too wide.
    for (const PixelAt& p : c.pixels) EXPECT_EQ(packed_.at(p.x, p.y), p.colour) << p.x << "," << p.y;
  }
  // Every source records its box's size, shrunk or not.
  for (std::size_t k = 0; k < c.boxes.size(); ++k) {
    EXPECT_EQ(arg_.srcList.items[k].w, c.boxes[k].w) << k;
    EXPECT_EQ(arg_.srcList.items[k].h, c.boxes[k].h) << k;
  }
  // Compares the whole list, so a case with no expected warnings also proves that nothing was
  // shrunk.
  EXPECT_EQ(warnings(), c.warnings);
}

// 200 × 200 lays the alpha area out at (204, 0, 100, 100) on a canvas of 304 × 200.
INSTANTIATE_TEST_SUITE_P(
    GetMaskFrame, MaskPlacement,
    ::testing::Values(
        PlaceCase{"ShelvesFillBesideThenBelow",
                  200,
                  200,
                  {{5, 7, 80, 40}, {0, 0, 60, 30}},
                  false,
                  0,
                  {{204, 104, 80, 40}, {204, 148, 60, 30}},
                  {},
                  {{204, 104, 0xFFFFFFFFu}, {283, 143, 0xFFFFFFFFu}, {284, 104, 0xFF000000u}}},
        PlaceCase{"StartsRightOfTheAlphaAreaWhenItLiesBelow",  // alpha area (0, 104, 200, 50)
                  400,
                  100,
                  {{0, 0, 10, 10}},
                  false,
                  0,
                  {{204, 104, 10, 10}},
                  {},
                  {}},
        PlaceCase{"ShrinksToTheRemainingHeightWhileMeasuring",
                  200,
                  200,
                  {{10, 20, 80, 120}},
                  true,
                  0,
                  {},
                  {"W GetMaskFrame frameIndex[0] no more space in ver ,so scale with :0.8 in this line for src=0, "
                   "mFrame:[204,104,64,96]"},
                  {}},
        PlaceCase{"ShrinksToTheRemainingHeightOfTheRoundedCanvas",
                  200,
                  200,
                  {{10, 20, 80, 120}},
                  false,
                  208,
                  {{204, 104, 69, 104}},
                  {"W GetMaskFrame frameIndex[0] no more space in ver ,so scale with :0.8666667 in this line for "
                   "src=0, mFrame:[204,104,69,104]"},
                  {}},
        PlaceCase{"ShrinksToTheWidthOfANewShelf",
                  200,
                  200,
                  {{0, 0, 150, 40}},
                  false,
                  0,
                  {{204, 104, 100, 26}},
                  {"W GetMaskFrame frameIndex[0] no more space in hor ,so scale with :0.6666667 in NEW line for "
                   "src=0, mFrame:[204,104,100,26]"},
                  {}},
        PlaceCase{"ShrinksBesideTheCursorWhenNoShelfIsLeft",
                  200,
                  200,
                  {{0, 0, 80, 40}, {0, 0, 60, 60}},
                  false,
                  0,
                  {{204, 104, 80, 40}, {288, 104, 16, 16}},
                  {"W GetMaskFrame frameIndex[0] no more space in hor ,so scale with :0.26666668 in this line for "
                   "src=1, mFrame:[288,104,16,16]"},
                  {}}),
    test::caseName);

TEST_F(MaskTest, MeasuringGrowsTheHeightWhenNoRoomIsLeft) {
  CommonArg& arg = arg_;
  const std::string frames = test::preparePngFramesDir(arg, "/input/grow");
  test::writeImage(frames + "000.png", test::filled(200, 200, 0xFFFFFFFF));
  // Covers rows 104 to 193, so the next shelf would start at 198 with 2 rows left for a mask of
  // 50.
  addSource({{0, {0, 0, 100, 90}}});  // fills the shelf to the right edge
  addSource({{0, {0, 0, 50, 50}}});
  ASSERT_TRUE(CommonArgTool::check(arg, nullptr));
  SrcEntry before = arg.srcList.items[1];
  // The warning is written before the size is recorded, so the entry it prints still has zeros; by
  // now the check has filled them in.
  before.w = before.h = 0;
  EXPECT_EQ(warnings(), std::vector<std::string>{"W GetMaskFrame frameIndex[0] no more space change outputH from "
                                                 "200 -> 250 for src:" +
                                                 before.toJson()});
  EXPECT_EQ(arg.videoW, 304);
  // The height grows by the mask's 50 to 250, and the final rounding makes it 256. The width of
  // 304 is already a multiple of 16.
  EXPECT_EQ(arg.videoH, 256);
  // Packing runs the same placing again on the grown canvas and finds room: 198 + 50 = 248.
  EXPECT_EQ(placed(pack()), (std::vector<FrameRect>{{204, 104, 100, 90}, {204, 198, 50, 50}}));
}

TEST_F(MaskTest, MeasuringGrowsAgainWhenOneGrowthIsNotEnough) {
  const std::string frames = test::preparePngFramesDir(arg_, "/input/grow2");
  test::writeImage(frames + "000.png", test::filled(200, 200, 0xFFFFFFFF));
  // 104 + 96 = 200, so the next shelf starts at 204. After one growth to 250 only 46 rows are left
  // for a mask of 50, and a second one is needed.
  addSource({{0, {0, 0, 100, 96}}});  // reaches the bottom: the next shelf starts below the canvas
  addSource({{0, {0, 0, 50, 50}}});
  ASSERT_TRUE(CommonArgTool::check(arg_, nullptr));
  EXPECT_EQ(warnings().size(), 2u);
  EXPECT_EQ(arg_.videoH, 304);  // 200 + 50 + 50, rounded
  EXPECT_EQ(placed(pack()), (std::vector<FrameRect>{{204, 104, 100, 96}, {204, 204, 50, 50}}));
  // The recorded size is the full 50, so growing replaced shrinking.
  EXPECT_EQ(arg_.srcList.items[1].w, 50);
}

TEST_F(MaskTest, PackingSkipsAMaskWithoutRoomAndKeepsTheFrame) {
  layout(200, 200);  // no growth while packing
  // The same two masks as in the growing test, now on a height that is fixed: the second finds 2
  // rows and is dropped, while the first stays and the pass still succeeds.
  addSource({{0, {0, 0, 100, 90}}});
  addSource({{0, {0, 0, 50, 50}}});
  EXPECT_EQ(placed(pack()), (std::vector<FrameRect>{{204, 104, 100, 90}}));
  EXPECT_EQ(warnings(),
            std::vector<std::string>{
                "W GetMaskFrame frameIndex[0] no space left for src=1, its mask is left out of this frame"});
}

TEST_F(MaskTest, MeasuringDoesNotGrowWhenHeightCannotHelp) {
  const std::string frames = test::preparePngFramesDir(arg_, "/input/thin");
  // With the alpha area beside the colour, its width is also the width of the shelf. At 0 no mask
  // fits, however tall the video gets.
  test::writeImage(frames + "000.png", test::filled(1, 40, 0xFFFFFFFF));  // alpha area 0 pixels wide
  addSource({{0, {0, 0, 5, 5}}});
  ASSERT_TRUE(CommonArgTool::check(arg_, nullptr));
  EXPECT_EQ(arg_.videoH, 48);
  // Nothing was placed, so no size is recorded, and the single warning shows that the pass did not
  // keep trying to grow.
  EXPECT_EQ(arg_.srcList.items[0].w, 0);
  EXPECT_EQ(warnings().size(), 1u);
}

TEST_F(MaskTest, ScaledCopiesAreReadOnlyWhereTheyHavePixels) {
  // Shelf 20 wide, mask 133 wide: the scaled copy is 19 wide, one less than the area.
  layout(40, 200);
  // The box fills its canvas completely, so no spare transparent pixels hide a read past the edge.
  // 20 / 133 in single precision makes the scaled width fall just short of 20, and cutting the
  // fraction leaves 19.
  addSource({{0, {0, 0, 133, 60}}}, 133, 60);
  EXPECT_EQ(placed(pack()), (std::vector<FrameRect>{{44, 104, 20, 9}}));
  // Column 62 is the last one the copy can fill; column 63 belongs to the placed area but has no
  // source pixel and keeps the black background.
  EXPECT_EQ(packed_.at(62, 104), 0xFFFFFFFFu);
  EXPECT_EQ(packed_.at(63, 104), 0xFF000000u);

  // Height 20 left for a box 46 high that ends at the frame's bottom: the block ends one row past the copy.
  CommonArg& arg = arg_;
  // Starts over with an empty list, so the next source gets index 0 again.
  arg.srcList.items.clear();
  layout(200, 200);
  // Leaves 124 - 104 = 20 rows. The factor is 20 / 46, about 0.435, which turns the width of 10
  // into 4.
  arg.videoH = 124;
  addSource({{0, {0, 23, 10, 46}}}, 10, 69);
  EXPECT_EQ(placed(pack()), (std::vector<FrameRect>{{204, 104, 4, 20}}));
  // Row 122 still has a source pixel; row 123, the last of the placed area, does not and stays
  // black.
  EXPECT_EQ(packed_.at(204, 122), 0xFFFFFFFFu);
  EXPECT_EQ(packed_.at(204, 123), 0xFF000000u);
}

TEST_F(MaskTest, RecordsTheWidestBoxWithItsFirstHeight) {
  layout(600, 600);
  // The pass has to reach frame 7 for the tie to count. The numbers without a file in between are
  // passed over without an error.
  arg_.totalFrame = 8;
  arg_.growAllowed = true;
  SrcEntry& e = addSource({{0, {0, 0, 30, 10}}, {3, {0, 0, 50, 20}}, {7, {2, 2, 50, 25}}});
  ASSERT_TRUE(GetMaskFrame::measureAllMasks(arg_).ok());
  EXPECT_EQ(e.w, 50);
  // Frame 3 is the first with width 50. Frame 7 has the same width and more height, but only a
  // wider box replaces the record, so the height stays 20 and not 25.
  EXPECT_EQ(e.h, 20);
}

TEST_F(MaskTest, FramesWithoutMasksHaveNoEntry) {
  layout(200, 200);
  addSource({{1, {0, 0, 10, 10}}});
  const std::string blank = arg_.srcList.items[0].maskPath + "000.png";
  test::writeImage(blank, Image(4, 4));  // fully transparent
  // A mask picture without a visible pixel is treated like a missing one: no entry, and no error
  // either.
  EXPECT_FALSE(pack(0).has_value());
  EXPECT_FALSE(pack(2).has_value());  // no file
  EXPECT_TRUE(pack(1).has_value());
}

TEST_F(MaskTest, UndecodableMaskFramesFailBothPasses) {
  layout(200, 200);
  // Two frames, so that the measuring pass gets as far as the spoilt 001.
  arg_.totalFrame = 2;
  addSource({{0, {0, 0, 10, 10}}});
  arg_.srcList.items[0].srcTag = "avatar";
  test::writeFile(arg_.srcList.items[0].maskPath + "001.png", "garbage");
  const std::string why = "dynamic item \"avatar\": cannot decode its mask frame " +
                          lastElement(arg_.srcList.items[0].maskPath) + "/001.png";
  testing::internal::CaptureStderr();
  const Status measured = GetMaskFrame::measureAllMasks(arg_);
  // Uses tryPack because a failure is expected here; pack would report it as a test failure.
  const Result<std::optional<MaskFrame>> packed = tryPack(1);
  testing::internal::GetCapturedStderr();
  ASSERT_FALSE(measured.ok());
  // Both passes must give the same text, naming the item by its tag and the file by its last
  // folder only.
  EXPECT_EQ(measured.error().text, why);
  ASSERT_FALSE(packed.ok()) << "packed an undecodable mask frame";
  EXPECT_EQ(packed.error().text, why);
}

TEST_F(MaskTest, PackingRefusesAFrameOfAnotherSize) {
  layout(200, 200);
  addSource({{0, {0, 0, 10, 10}}});
  // One row short. The call below goes straight to createMaskFrame, since tryPack would replace
  // this canvas with one of the right size.
  packed_ = Image(arg_.videoW, arg_.videoH - 1, 0xFF000000u);
  const Result<std::optional<MaskFrame>> frame = GetMaskFrame().createMaskFrame(0, arg_, packed_);
  ASSERT_FALSE(frame.ok());
  EXPECT_EQ(frame.error().text, "the packed frame is 304x199, not the video size 304x200");
  EXPECT_EQ(arg_.srcList.items[0].w, 0);  // nothing was placed
}

TEST(GetMaskFrame, MaskPixelsBecomeGreyOfInvertedRedTimesAlpha) {
  Image source(6, 1);
  // Green and blue differ from red in the first two pixels to show that only red and alpha count.
  // The fifth gives (255 - 100) * 200 / 255 = 121.57, cut to 121, which is 0x79.
  source.pixels = {packArgb(255, 0, 9, 9), packArgb(255, 255, 0, 0), packArgb(0, 0, 0, 0),
                   packArgb(128, 0, 0, 0), packArgb(200, 100, 0, 0), 0};
  Image dst(6, 1, 0x12345678);
  // Both rectangles are 5 wide in a row of 6, so the last target pixel has to keep its old value.
  // The transparent third pixel, by contrast, is overwritten with opaque black.
  GetMaskFrame::copyMaskPixels(dst.pixels.data(), 6, 1, source, FrameRect{0, 0, 5, 1}, FrameRect{0, 0, 5, 1});
  EXPECT_EQ(dst.pixels,
            (std::vector<std::uint32_t>{0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFF808080, 0xFF797979, 0x12345678}));

  // The single-precision formula gives the integer quotient for every red and alpha.
  for (std::uint32_t r = 0; r < 256; ++r)
    for (std::uint32_t a = 0; a < 256; ++a) {
      float t = ((255.0f - float(r)) / 255.0f) * (float(a) / 255.0f);
      t = t * 255.0f;
      Image one(1, 1, packArgb(a, r, 0, 0));
      std::uint32_t out = 0;
      GetMaskFrame::copyMaskPixels(&out, 1, 1, one, FrameRect{0, 0, 1, 1}, FrameRect{0, 0, 1, 1});
      // The low byte is enough, because the fixed pixels above already show equal channels and
      // full alpha.
      ASSERT_EQ(out & 0xFF, std::uint32_t(t)) << r << " " << a;
    }
}

TEST(GetMaskFrame, AlphaBoundsFindTheVisiblePixels) {
  Image image(5, 4);
  // Without any visible pixel there is no box at all, rather than one of size zero.
  EXPECT_FALSE(GetMaskFrame::alphaBounds(image.pixels.data(), 5, 4).has_value());
  // Alpha 1 is the faintest visible value and must count. The two pixels lie on opposite corners,
  // so the box has to join columns 1 to 3 and rows 1 to 2, which gives 3 × 2.
  image.set(3, 1, 0x01000000);
  image.set(1, 2, 0xFF000000);
  EXPECT_EQ(GetMaskFrame::alphaBounds(image.pixels.data(), 5, 4), (FrameRect{1, 1, 3, 2}));
}

}  // namespace
}  // namespace zov
