/*
 * Compares the configuration JSON as exact text, so key order and the absence of spaces are part
 * of what is pinned. An info object comes first; when isZuxx is set, the source list and the frame
 * list follow it.
 */
#include <gtest/gtest.h>

#include "engine/zux_config.h"

namespace zov {
namespace {

// The shared layout: a 200x200 picture with its half-size alpha 4 pixels to the right, so the
// alpha starts at 204 and the video is 204 + 100 = 304 wide.
void layOut200(CommonArg& arg) {
  arg.totalFrame = 30;
  arg.fps = 25;
  arg.rgbFrame = {0, 0, 200, 200};
  arg.aFrame = {204, 0, 100, 100};
  arg.videoW = 304;
  arg.videoH = 208;
}

TEST(ZuxConfig, PlainAnimationHasOnlyInfo) {
  CommonArg arg;
  layOut200(arg);
  EXPECT_EQ(buildZuxConfig(arg), R"({"info":{"v":2,"f":30,"w":200,"h":200,"fps":25,"videoW":304,"videoH":208,)"
                                 R"("aFrame":[204,0,100,100],"rgbFrame":[0,0,200,200],"isZuxx":0,"orien":0}})");
}

// Covers the order of the sections and of the frames. The source list supplies its own key and
// array, and the builder adds the commas around it.
TEST(ZuxConfig, DynamicItemsAddSourcesAndFrames) {
  CommonArg arg;
  layOut200(arg);
  arg.isZuxx = true;
  // The sources' text is the source list's own (pinned with it); the
  // configuration places it between the info and the frames.
  arg.srcList.items.resize(2);
  SrcEntry& image = arg.srcList.items[0];
  image.srcId = "0";
  image.srcType = "img";
  image.w = 80;
  SrcEntry& text = arg.srcList.items[1];
  text.srcId = "1";
  text.srcType = "txt";
  text.z = 1;
  // Frame 1 is appended before frame 0, yet the expected text lists 0 first: the output is ordered
  // by index, not by insertion.
  arg.frameList.append(MaskFrame{1, {MaskFrameObj{"0", 0, {10, 20, 80, 120}, {204, 104, 69, 104}}}});
  arg.frameList.append(MaskFrame{0,
                                 {MaskFrameObj{"0", 0, {10, 20, 80, 120}, {204, 104, 69, 104}},
                                  MaskFrameObj{"1", 1, {0, 0, 5, 5}, {280, 104, 5, 5}}}});
  EXPECT_EQ(
      buildZuxConfig(arg),
      R"({"info":{"v":2,"f":30,"w":200,"h":200,"fps":25,"videoW":304,"videoH":208,)"
      R"("aFrame":[204,0,100,100],"rgbFrame":[0,0,200,200],"isZuxx":1,"orien":0},)" +
          arg.srcList.toJson() +
          R"(,"frame":[{"i":0,"obj":[{"srcId":"0","z":0,"frame":[10,20,80,120],"mFrame":[204,104,69,104],"mt":0},)"
          R"({"srcId":"1","z":1,"frame":[0,0,5,5],"mFrame":[280,104,5,5],"mt":0}]},)"
          R"({"i":1,"obj":[{"srcId":"0","z":0,"frame":[10,20,80,120],"mFrame":[204,104,69,104],"mt":0}]}]})");
}

}  // namespace
}  // namespace zov
