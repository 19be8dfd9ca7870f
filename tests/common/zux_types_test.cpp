/*
 * Pins the JSON text of sources, rectangles and mask frames by exact string comparison, so a
 * change in key order, number format or omitted keys fails here. The list types write a bare "src"
 * or "frame" key with its array and no enclosing braces. The frame list is also filled from
 * several threads at once, and its text must still start at index 0 and run upwards.
 */
#include <gtest/gtest.h>

#include <thread>

#include "common/zux_types.h"

namespace zov {
namespace {

TEST(ZuxTypes, SourceObjectsFollowTheirType) {
  SrcEntry text;
  text.srcId = "1";
  text.srcType = "txt";
  text.srcTag = "  name ";
  text.color = " #ff0000 ";
  text.style = "b";
  text.textAlignment = -1;
  text.fontSize = 24.0f;
  text.loadType = "net";
  text.fitType = "fitXY";
  text.w = 80;
  text.h = 20;
  // The tag and colour come out trimmed, and a text source writes loadType "local" although "net"
  // was set.
  EXPECT_EQ(text.toJson(),
            R"({"srcId":"1","srcType":"txt","srcTag":"name","color":"#ff0000","style":"b","loadType":"local",)"
            R"("textAlignment":"-1","fontSize":"24.0","fitType":"fitXY","w":80,"h":20})");
  text.color.reset();
  text.fontSize = 12.5f;
  EXPECT_EQ(text.toJson(), R"({"srcId":"1","srcType":"txt","srcTag":"name","style":"b","loadType":"local",)"
                           R"("textAlignment":"-1","fontSize":"12.5","fitType":"fitXY","w":80,"h":20})");

  SrcEntry image;
  image.srcId = "0";
  image.srcType = "img";
  image.srcTag = "av\"a\\tar";
  image.loadType = "net";
  image.fitType = "fitXY";
  image.color = "#000000";
  image.fontSize = 3.0f;
  // An image drops the colour and font size set above, since those keys belong to text sources;
  // unset w and h are written as 0.
  EXPECT_EQ(image.toJson(),
            R"({"srcId":"0","srcType":"img","srcTag":"av\"a\\tar","loadType":"net","fitType":"fitXY","w":0,"h":0})");
  EXPECT_EQ((SrcList{{image, text}}).toJson(), "\"src\":[" + image.toJson() + "," + text.toJson() + "]");
  EXPECT_EQ(SrcList().toJson(), "\"src\":[]");
}

TEST(ZuxTypes, RectsAndMaskFrames) {
  EXPECT_EQ((FrameRect{204, 0, 100, 100}).toJson(), "[204,0,100,100]");
  EXPECT_EQ((FrameRect{-1, 2, 3, 4}).toJson(), "[-1,2,3,4]");
  MaskFrame frame{3, {MaskFrameObj{"0", 0, {10, 20, 80, 120}, {204, 104, 69, 104}}}};
  EXPECT_EQ(frame.toJson(),
            R"({"i":3,"obj":[{"srcId":"0","z":0,"frame":[10,20,80,120],"mFrame":[204,104,69,104],"mt":0}]})");
  EXPECT_EQ(jsonString("a\nb\x01"), "\"a\\nb\\u0001\"");
}

TEST(ZuxTypes, MaskFrameListTakesConcurrentAppendsAndWritesByIndex) {
  MaskFrameList list;
  std::vector<std::thread> workers;
  for (int w = 0; w < 8; ++w)
    workers.emplace_back([&list, w] {
      // Worker 3 appends indexes 150 to 199, so the blocks cover 0 to 399 without a duplicate.
      for (int i = 0; i < 50; ++i) list.append(MaskFrame{w * 50 + i, {MaskFrameObj{"0", 0, {}, {}}}});
    });
  for (auto& t : workers) t.join();
  EXPECT_EQ(list.size(), 400u);
  const std::string json = list.toJson();
  // rfind limited to position 0 is a prefix test.
  EXPECT_EQ(json.rfind("\"frame\":[{\"i\":0,", 0), 0u);
  EXPECT_LT(json.find("{\"i\":1,"), json.find("{\"i\":2,"));
  EXPECT_LT(json.find("{\"i\":398,"), json.find("{\"i\":399,"));
  EXPECT_EQ(MaskFrameList().toJson(), "\"frame\":[]");
}

}  // namespace
}  // namespace zov
