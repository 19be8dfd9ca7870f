// Compositing frames onto the animation canvas.
#include <gtest/gtest.h>

#include "inputs/webp_canvas.h"

namespace zov {
namespace {

// Pixels are packed as ARGB with alpha in the top byte; both colours are opaque.
constexpr std::uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF;

Image filled(int w, int h, std::uint32_t argb) { return Image(w, h, argb); }

TEST(WebpCanvas, PlacesASmallFrameAtItsOffsetsOnTransparency) {
  WebpCanvas canvas(100, 100);
  // The braces hold x, y, then dispose to background, then blend over the canvas.
  canvas.drawFrame(filled(50, 40, kRed), {10, 20, false, false});
  const Image& out = canvas.image();
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) {
      // A width of 50 from x 10 covers columns 10 to 59, and a height of 40 from y 20 covers rows
      // 20 to 59. The rest of a new canvas is 0, fully transparent.
      const bool inside = y >= 20 && y < 60 && x >= 10 && x < 60;
      ASSERT_EQ(out.at(x, y), inside ? kRed : 0u) << x << "," << y;
    }
}

TEST(WebpCanvas, ClipsFramesReachingPastAnyEdge) {
  WebpCanvas canvas(4, 3);
  // Columns -1 to 1 and rows 2 to 3 are asked for; columns 0 and 1 of row 2 remain. The blue frame
  // below covers rows -4 to 0 from column 3, which leaves a single pixel at the top right.
  canvas.drawFrame(filled(3, 2, kRed), {-1, 2, false, false});        // left and bottom cut
  canvas.drawFrame(filled(5, 5, kBlue), {3, -4, false, false});       // right and top cut
  const std::vector<std::uint32_t> expected = {0,    0,    0, kBlue,  //
                                               0,    0,    0, 0,      //
                                               kRed, kRed, 0, 0};
  EXPECT_EQ(canvas.image().pixels, expected);
  // The offsets are the ends of the int range, so y plus the height of 2 no longer fits an int.
  // The clipping must cope with that and leave the canvas as it was.
  canvas.drawFrame(filled(2, 2, kBlue), {-2147483647 - 1, 2147483647, false, false});  // wholly outside
  EXPECT_EQ(canvas.image().pixels, expected);
}

TEST(WebpCanvas, DisposeToBackgroundClearsOnlyThePreviousRectangleBeforeTheNextFrame) {
  WebpCanvas canvas(3, 1);
  canvas.drawFrame(filled(3, 1, kRed), {0, 0, false, false});
  // Disposal belongs to this frame but takes effect when the next one is drawn, so the canvas must
  // remember the rectangle between calls. Clearing it at once would lose the frame before anyone
  // could read the image.
  canvas.drawFrame(filled(1, 1, kBlue), {1, 0, true, false});
  EXPECT_EQ(canvas.image().pixels, (std::vector<std::uint32_t>{kRed, kBlue, kRed}));  // shown before it goes
  canvas.drawFrame(filled(1, 1, kBlue), {2, 0, false, false});
  EXPECT_EQ(canvas.image().pixels, (std::vector<std::uint32_t>{kRed, 0, kBlue}));
  canvas.drawFrame(filled(1, 1, kBlue), {0, 0, false, false});  // "none" keeps what is there
  EXPECT_EQ(canvas.image().pixels, (std::vector<std::uint32_t>{kBlue, 0, kBlue}));
}

TEST(WebpCanvas, BlendOffReplacesAlphaTooAndBlendOnDrawsOver) {
  WebpCanvas canvas(4, 1);
  canvas.drawFrame(filled(4, 1, kBlue), {0, 0, false, false});
  Image frame(4, 1);
  frame.pixels = {0x00123456, 0x80FF0000, 0xFF00FF00, 0x40FFFFFF};
  // The copy gives both modes the same blue start, since drawing changes the canvas.
  WebpCanvas replaced = canvas;
  replaced.drawFrame(frame, {0, 0, false, false});
  // With blending off even the colour bits under zero alpha, 0x00123456, are taken over unchanged.
  EXPECT_EQ(replaced.image().pixels, frame.pixels);
  // The last pixel is white with alpha 0x40, or 64 of 255: red and green rise from 0 to 64, which
  // is 0x40, and blue stays at 255, giving 0xFF4040FF.
  canvas.drawFrame(frame, {0, 0, false, true});
  // Over opaque blue: a transparent pixel keeps it, half red mixes, opaque green replaces.
  EXPECT_EQ(canvas.image().pixels, (std::vector<std::uint32_t>{kBlue, 0xFF80007F, 0xFF00FF00, 0xFF4040FF}));
}

TEST(WebpCanvas, BlendOverTranslucencyKeepsStraightColour) {
  WebpCanvas canvas(2, 1);
  canvas.drawFrame(Image(2, 1, 0x80FF0000), {0, 0, false, false});
  Image frame(2, 1);
  frame.pixels = {0x800000FF, 0x00000000};
  // Alpha is 128 + 128 * 127 / 255, about 192 or 0xC0. The colours are divided by that alpha
  // again: blue is 128 / 191.75 * 255, about 170 or 0xAA, and red 63.75 / 191.75 * 255, about 85
  // or 0x55. Skipping the division would darken translucent pixels.
  canvas.drawFrame(frame, {0, 0, false, true});
  // Alpha about 0.75; blue carries two thirds of the colour, red one third.
  EXPECT_EQ(canvas.image().pixels, (std::vector<std::uint32_t>{0xC05500AA, 0x80FF0000}));
}

// Each side may run from 1 to 16384, both ends included, and is judged on its own. The message
// names both sides, so the user sees the refused size.
TEST(WebpCanvas, RefusesSizesOutsideTheLimits) {
  struct Case {
    int w, h;
    bool ok;
  } cases[] = {{1, 1, true},      {16384, 16384, true}, {0, 5, false},        {5, -1, false},
               {16385, 1, false}, {1, 16385, false},    {16384, 16385, false}};
  for (const auto& c : cases) EXPECT_EQ(WebpCanvas::checkSize(c.w, c.h).ok(), c.ok) << c.w << "x" << c.h;
  const auto refused = WebpCanvas::checkSize(20000, 10);
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().text.find("20000 x 10"), std::string::npos);
}

// The work is width times height times frames. 1440 x 2560 x 1000 is 3,686,400,000 and passes,
// while one more row makes 3,687,840,000 and is refused. On the largest canvas 13 frames are
// 3,489,660,928 and 14 are 3,758,096,384. All four exceed a signed 32-bit int, so the product
// needs 64 bits.
TEST(WebpCanvas, WorkAboveTheBudgetIsRefused) {
  const struct {
    int width, height;
    std::int64_t frames;
    bool allowed;
  } cases[] = {{1440, 2560, 1000, true},    // the largest phone screens, a whole animation
               {1080, 1920, 1000, true},    //
               {1440, 2561, 1000, false},   //
               {16384, 16384, 13, true},    // a few frames of the largest canvas
               {16384, 16384, 14, false},   //
               {16384, 16384, 60, false}};  // a 3 kB file could declare this
  for (const auto& c : cases) {
    const Status work = WebpCanvas::checkWork(c.width, c.height, c.frames);
    EXPECT_EQ(work.ok(), c.allowed) << c.width << " x " << c.height << " x " << c.frames;
  }
}

}  // namespace
}  // namespace zov
