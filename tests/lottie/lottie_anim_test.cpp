// The Lottie document model: reading rules, layer order and the image-sequence test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/number_text.h"
#include "inputs/lottie_anim.h"
#include "support/test_support.h"

namespace zov {
namespace {

// The quotation marks belong to the value, so it can be pasted into a document as a complete JSON
// string.
constexpr const char* kPng = R"("data:image/png;base64,iVBORw0KGgo=")";

// Builds an image layer without a "ty" field; its "refId" follows from the index, so layer(2)
// refers to "a2". The default transform holds still, and a case passes its own to add movement.
std::string layer(int ind, const std::string& ks = R"({"p":{"k":[0,0]},"a":{"k":[0,0]}})") {
  return R"({"ind":)" + std::to_string(ind) + R"(,"refId":"a)" + std::to_string(ind) + R"(","ks":)" + ks + "}";
}

struct SequenceCase {
  const char* name;
  // Owned text, because the documents are joined together at run time and a bare pointer would
  // outlive them.
  std::string document;
  bool isSequence;
};
void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.name; }

class ImageSequenceTest : public testing::TestWithParam<SequenceCase> {};

TEST_P(ImageSequenceTest, DecidesTheRoad) {
  const SequenceCase& c = GetParam();
  // parseLottie() gives a value for an image sequence and nothing otherwise, so its mere presence
  // is the decision.
  EXPECT_EQ(parseLottie(c.document).has_value(), c.isSequence);
}

const std::string kAsset = std::string(R"({"id":"a1","p":)") + kPng + "}";
const std::string kFileAsset = R"({"id":"a1","u":"images/","p":"img_0.png"})";

// The refusals differ by one trait from accepted documents. Three assets with four layers fail, as
// do JPEG data and an empty file name. A property counts as animated through its "a" flag, even as
// the text "1", or through keyframe objects in "k" without the flag; a plain rotation of 45 is
// still. A layer without "ty" passes, as does 2 written as a number or as text. In ImageLayerTypes
// the second layer names "a2", which no asset has, and the document is accepted all the same.
INSTANTIATE_TEST_SUITE_P(
    Lottie, ImageSequenceTest,
    testing::Values(
        SequenceCase{"OneEmbeddedPng", "{\"assets\":[" + kAsset + "],\"layers\":[" + layer(1) + "]}", true},
        SequenceCase{"FileAsset", "{\"assets\":[" + kFileAsset + "],\"layers\":[" + layer(1) + "]}", true},
        SequenceCase{"ThreeAssetsFourLayers",
                     "{\"assets\":[" + kAsset + "," + kAsset + "," + kAsset + "],\"layers\":[" + layer(1) + "," +
                         layer(2) + "," + layer(3) + "," + layer(4) + "]}",
                     false},
        SequenceCase{"JpegDataUrl",
                     R"({"assets":[{"id":"a1","u":"","p":"data:image/jpeg;base64,/9j/"}],"layers":[)" + layer(1) + "]}",
                     false},
        SequenceCase{"EmptyFileName", R"({"assets":[{"id":"a1","u":"images/","p":""}],"layers":[)" + layer(1) + "]}",
                     false},
        SequenceCase{"AssetsAnObject", R"({"assets":{"id":"a1"},"layers":[)" + layer(1) + "]}", false},
        SequenceCase{"NoLayers", "{\"assets\":[" + kAsset + "]}", false},
        SequenceCase{"RotationKeyframed",
                     "{\"assets\":[" + kAsset + "],\"layers\":[" +
                         layer(1, R"({"p":{"k":[0,0]},"a":{"k":[0,0]},"r":{"a":1,"k":[{"t":0,"s":[0]},{"t":9}]}})") +
                         "]}",
                     false},
        SequenceCase{"PositionKeyframesWithoutA",
                     "{\"assets\":[" + kAsset + "],\"layers\":[" +
                         layer(1, R"({"p":{"k":[{"t":0,"s":[0,0,0]},{"t":9}]},"a":{"k":[0,0]}})") + "]}",
                     false},
        SequenceCase{"OpacityKeyframed",
                     "{\"assets\":[" + kAsset + "],\"layers\":[" +
                         layer(1, R"({"p":{"k":[0,0]},"a":{"k":[0,0]},"o":{"a":"1","k":100}})") + "]}",
                     false},
        SequenceCase{"ShapeAndTextLayersBesideTwoPictures",
                     "{\"assets\":[" + kAsset + "," + kAsset +
                         R"(],"layers":[{"ty":5,"ind":1,"ks":{}},{"ty":4,"ind":2,"ks":{}}]})",
                     false},
        SequenceCase{"ImageLayerTypes",
                     "{\"assets\":[" + kAsset + "," + kAsset + R"(],"layers":[{"ty":2,"ind":1,"refId":"a1","ks":{}},
                         {"ty":"2","ind":2,"refId":"a2","ks":{}}]})",
                     true},
        SequenceCase{"ImageLayerBesideAPrecomposition",
                     "{\"assets\":[" + kAsset + "," + kAsset + R"(],"layers":[{"ty":2,"ind":1,"refId":"a1","ks":{}},
                         {"ty":0,"ind":2,"refId":"a1","ks":{}}]})",
                     false},
        SequenceCase{"StillRotationAndOpacity",
                     "{\"assets\":[" + kAsset + "],\"layers\":[" +
                         layer(1, R"({"p":{"a":0,"k":[0,0]},"a":{"k":[0,0]},"r":{"a":0,"k":45},"o":{"k":50}})") + "]}",
                     true}),
    test::caseName);

// Odd values are converted instead of refused: 29.97 is cut to 29, the text "300" becomes 300, and
// true, being no number, becomes 0.
TEST(LottieModel, ReadsNumbersAndTextsByItsRules) {
  const LottieAnim anim = readLottie(R"({"fr":29.97,"w":"300","h":true,"assets":[7,{"id":5,"p":null}],
      "layers":[{"ind":3,"refId":"c","ks":{"s":{"k":[99.9,100,{"x":1}]},"p":{"k":[]},"a":{"k":3}}},
                {"ind":1},"x",{"ind":2,"refId":"b1"},{"ind":2,"refId":"b2","ks":[]}]})")
                              .value();
  EXPECT_EQ(anim.fr, 29);
  EXPECT_EQ(anim.w, 300);
  EXPECT_EQ(anim.h, 0);
  // The bare 7 keeps its place in the list as an entry without fields. In a real object a number
  // turns into text and null into empty text.
  ASSERT_EQ(anim.assets.size(), 2u);
  EXPECT_FALSE(anim.assets[0].id || anim.assets[0].p || anim.assets[0].u);
  EXPECT_EQ(anim.assets[1].id, "5");
  EXPECT_EQ(anim.assets[1].p, "");
  std::vector<std::string> order;
  for (const auto& l : anim.layers) order.push_back(std::to_string(l.ind) + textOrNull(l.refId));
  // Layers are sorted by "ind", and equal ones keep their document order, so b1 stays before b2.
  // The bare "x" sorts first with index 0 and has no refId at all, while the object without a
  // refId has an empty one.
  EXPECT_EQ(order, (std::vector<std::string>{"0null", "1", "2b1", "2b2", "3c"}));
  EXPECT_FALSE(anim.layers[3].ks);  // "ks" is no object
  // After sorting, the layer with index 3, first in the document, is the last of the five.
  const LottieTransform& ks = *anim.layers[4].ks;
  // 99.9 is cut to 99, and the object holds its place in the array as 0.
  EXPECT_EQ(ks.s.k, (std::vector<std::int32_t>{99, 100, 0}));
  EXPECT_TRUE(ks.s.animated);  // a keyframe object among the numbers
  EXPECT_FALSE(ks.p.k);        // empty array
  EXPECT_FALSE(ks.a.k);        // not an array
  EXPECT_EQ(readLottie(R"({"fr":"30"})")->fr, 30);
  EXPECT_EQ(readLottie("{}")->fr, 0);
}

TEST(LottieModel, RefusesWhatIsNoJsonObject) {
  // In order: empty text, an array, an object that is not closed, a repeated key, and a byte order
  // mark before the object. Each must give a reason through readLottie() and no value through
  // parseLottie().
  for (const char* text : {"", "[]", "{\"fr\":1", "{\"fr\":1,\"fr\":2}", "\xEF\xBB\xBF{}"}) {
    const auto anim = readLottie(text);
    ASSERT_FALSE(anim.ok()) << text;
    EXPECT_FALSE(anim.error().text.empty()) << text;
    EXPECT_FALSE(parseLottie(text)) << text;
  }
}

TEST(LottieModel, SampleFilesWithAnimatedPicturesTakeTheDocumentRoad) {
  for (const char* name : {"lottie/image_embedded.json", "lottie/WeAccept/WeAccept.json", "lottie/ripple.json"}) {
    const std::string text = test::readFile(test::fixturePath(name));
    EXPECT_FALSE(parseLottie(text)) << name;
  }
  const LottieAnim embedded = readLottie(test::readFile(test::fixturePath("lottie/image_embedded.json"))).value();
  // The file reads well and pairs one embedded PNG with one layer, so neither the kind of picture
  // nor the counts keep it from being a sequence.
  ASSERT_EQ(embedded.assets.size(), 1u);
  EXPECT_TRUE(embedded.assets[0].isEmbeddedPng());
  EXPECT_EQ(embedded.layers.size(), 1u);
}

}  // namespace
}  // namespace zov
