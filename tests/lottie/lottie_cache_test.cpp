// The Lottie input on its own: frames assembled from image-sequence
// documents, the refusals it logs, and the document road with stub converters.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "common/common_arg.h"
#include "common/image_util.h"
#include "common/temp_dir_util.h"
#include "common/work_area.h"
#include "inputs/input_readers.h"
#include "lottie/lottie_samples.h"
#include "support/test_support.h"

namespace zov {
namespace {
namespace fs = std::filesystem;

// Drives LottieCache::createLottieFrames in-process on documents written to a scratch folder, then
// checks its result, its captured output and the files in the work folder. Documents of image
// layers take the frame road, where one PNG is made per layer and the result counts the layers
// placed; documents with a shape layer are copied and handed to a converter script. Some refusals
// give -1 with a logged line, others throw std::runtime_error, so the tests check one form or the
// other. Names are sorted because directory iteration has no fixed order.
std::vector<std::string> folderNames(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The fixture keeps one CommonArg for a whole test, so a second run() sees the fps and
// converterCmd left by the first. The folder helpers derive their paths from arg_.lottieFilePath
// and follow it when a test changes it.
class LottieCacheTest : public testing::Test {
 protected:
  void SetUp() override {
    scratch_ = test::makeScratchDir(testing::UnitTest::GetInstance()->current_test_info()->name());
    arg_.resMediaType = kResLottie;
    arg_.qazOutput = true;
    // Only the path is set here. Each test writes the document itself, and one relies on it not
    // existing.
    arg_.lottieFilePath = scratch_ + "/gift.json";
  }

  // Runs the input with stdout captured.
  int run() {
    // Every capture must be ended before the next begins, because GoogleTest allows one stdout
    // capture at a time. That is why both the normal and the throwing way out fetch the text.
    testing::internal::CaptureStdout();
    try {
      const int result = LottieCache::createLottieFrames(arg_);
      out_ = testing::internal::GetCapturedStdout();
      return result;
    } catch (...) {
      // Ends the capture before passing the exception on, so a test that expects a throw can still
      // look at out_ and call run() again.
      out_ = testing::internal::GetCapturedStdout();
      throw;
    }
  }

  // All pictures go through the same scratch file. This works because the returned data URL holds
  // the PNG bytes itself and no longer needs the file.
  std::string embedded(const Image& picture) { return test::embeddedPng(picture, scratch_ + "/picture.png"); }
  std::string workDir() { return LottieCache::lottieWorkDir(*arg_.lottieFilePath, false); }
  // A frame that is missing or unreadable comes back as a default Image, so the caller's
  // comparison fails instead of an empty result being dereferenced.
  Image frame(const std::string& name) {
    auto image = ImageUtil::read(LottieCache::lottieFramesDir(*arg_.lottieFilePath) + "/" + name);
    return image ? *image : Image();
  }

  std::string scratch_;
  CommonArg arg_;
  std::string out_;
};

// The layers are listed out of order (ind 1, 0, 2) to show that the file name comes from ind and
// not from the place in the list.
TEST_F(LottieCacheTest, PlacesEveryLayerOnTheCanvasAndCutsAtEachEdge) {
  const Image a = test::samplePicture(10, 8, 1), b = test::samplePicture(12, 9, 2), c = test::samplePicture(7, 11, 3);
  struct Placed {
    const Image* picture;
    std::string name;
    std::int64_t x, y;
  };
  // ind 0 names frame -01; the second reaches past the right and bottom edges,
  // the third past the left and top ones.
  const std::vector<test::SampleLayer> layers = {
      {1, "b", 35, 25, 0, 0}, {0, "a", 15, 13, 10, 10}, {2, "c", 2, 4, 6, 6}};
  // The offset is position minus anchor: a gets 15 - 10 = 5 and 13 - 10 = 3, c gets 2 - 6 = -4 and
  // 4 - 6 = -2. Of b, 12 x 9 at (35, 25), only 5 x 5 pixels stay on the 40 x 30 canvas; of c, 7 x
  // 11, 3 x 9 stay.
  const std::vector<Placed> expected = {{&a, "-01.png", 5, 3}, {&b, "000.png", 35, 25}, {&c, "001.png", -4, -2}};
  test::writeFile(
      *arg_.lottieFilePath,
      test::imageSequenceDocument(40, 30, 12, {{"a", embedded(a)}, {"b", embedded(b)}, {"c", embedded(c)}}, layers));
  ASSERT_EQ(run(), 3) << out_;
  EXPECT_EQ(arg_.fps, 12);
  const std::string frames = LottieCache::lottieFramesDir(*arg_.lottieFilePath);
  // The character "-" sorts before the digits, so -01.png comes first.
  EXPECT_EQ(folderNames(frames), (std::vector<std::string>{"-01.png", "000.png", "001.png"}));
  for (const auto& p : expected) {
    const Image got = frame(p.name);
    ASSERT_EQ(got.width, 40) << p.name;
    ASSERT_EQ(got.height, 30) << p.name;
    EXPECT_TRUE(got == test::placedOnCanvas(*p.picture, 40, 30, p.x, p.y)) << p.name;
    // This folder holds each picture before it is placed, at its own size. The expected image is
    // therefore the picture at (0, 0) on a canvas as large as itself.
    const auto corrected = ImageUtil::read(workDir() + "/lottieFramesCorrected/" + p.name);
    ASSERT_TRUE(corrected);
    EXPECT_TRUE(*corrected == test::placedOnCanvas(*p.picture, p.picture->width, p.picture->height, 0, 0)) << p.name;
  }
  EXPECT_EQ(folderNames(workDir() + "/lottieFramesRaw"), folderNames(frames));
  // The copy in the work folder must match the input byte for byte.
  EXPECT_EQ(test::readFile(workDir() + "/lottieFrames.json"), test::readFile(*arg_.lottieFilePath));
}

// Assets given as files are found by joining "u" and "p" relative to the document's folder. The
// scales [200,200,100] and [50,50] both pass here, while [50,50,100] is refused in LottieRefusal.
TEST_F(LottieCacheTest, FileAssetsAndFrameNames) {
  const Image a = test::samplePicture(6, 5, 4);
  fs::create_directories(scratch_ + "/images");
  ASSERT_TRUE(ImageUtil::writePng(a, scratch_ + "/images/img.png"));
  // Two layers with one ind: the later one's frame replaces the earlier one's.
  test::writeFile(*arg_.lottieFilePath, R"({"fr":0,"w":8,"h":8,"assets":[
      {"id":"x","u":"images/","p":"img.png"},{"id":"y","u":"images/","p":"img.png"},
      {"id":"z","u":"images/","p":"img.png"}],
    "layers":[{"ind":5,"refId":"x","ks":{"p":{"k":[0,0]},"a":{"k":[0,0]},"s":{"k":[200,200,100]}}},
              {"ind":6,"refId":"y","ks":{"p":{"k":[0,0]},"a":{"k":[0,0]},"s":{"k":[50,50]}}},
              {"ind":6,"refId":"z","ks":{"p":{"k":[3,3]},"a":{"k":[0,0]}}}]})");
  // The result counts layers, not files: both layers with ind 6 write 005.png, so three layers
  // leave two files.
  ASSERT_EQ(run(), 3) << out_;
  EXPECT_EQ(arg_.fps, 1);  // a rate of 0 becomes 1
  EXPECT_EQ(folderNames(LottieCache::lottieFramesDir(*arg_.lottieFilePath)),
            (std::vector<std::string>{"004.png", "005.png"}));
  EXPECT_TRUE(frame("004.png") == test::placedOnCanvas(a, 8, 8, 0, 0));  // scale is never applied
  // The offset (3, 3) belongs to the later layer, which shows that it won. The picture is 6 wide,
  // so its last column falls off the 8-pixel canvas.
  EXPECT_TRUE(frame("005.png") == test::placedOnCanvas(a, 8, 8, 3, 3));
}

TEST_F(LottieCacheTest, ExtremeIndicesAndOffsetsStayInRange) {
  // ind - 1 and position - anchor overflow 32 bits; the picture lands far off the canvas.
  test::writeFile(*arg_.lottieFilePath,
                  std::string(R"({"fr":2.5,"w":4,"h":4,"assets":[{"id":"x","p":")") +
                      embedded(test::samplePicture(3, 3, 6)) +
                      R"("}],"layers":[{"ind":-2147483648,"refId":"x","ks":{"p":{"k":[2147483647,0]},
                                                "a":{"k":[-2147483648,0]}}}]})");
  // The name needs -2147483648 - 1 = -2147483649, and the offset is 2147483647 + 2147483648 =
  // 4294967295. Neither fits in a signed 32-bit integer.
  ASSERT_EQ(run(), 1) << out_;
  // A fractional rate loses its fraction, so 2.5 becomes 2.
  EXPECT_EQ(arg_.fps, 2);
  // The layer still yields a frame, an empty canvas, even though no pixel of its picture lands on
  // it.
  EXPECT_TRUE(frame("-2147483649.png") == Image(4, 4));
}

// A long-lived process (the window) can be handed a file from its own work
// folder, which preparing that folder would delete before it is read.
TEST_F(LottieCacheTest, InputInsideItsOwnWorkFolderIsRefusedAndKept) {
  // The folder has the file's name without its extension, which makes it the very work folder this
  // input would be given.
  const std::string input = WorkArea::runDir() + "/kept/kept.json";
  test::writeFile(input, "{}");
  arg_.lottieFilePath = input;
  // This refusal is a logged line and -1, not an exception.
  EXPECT_EQ(run(), -1);
  EXPECT_NE(out_.find("LottieCache\tError:" + input + ": the input lies inside its own work folder"), std::string::npos)
      << out_;
  // The input must still be there afterwards, so the check has to come before the work folder is
  // prepared.
  EXPECT_EQ(test::readFile(input), "{}");
}

TEST_F(LottieCacheTest, DocumentAboveTheSizeLimitIsRefusedBeforeItIsRead) {
  // The fixture document goes to the converter, so a script that just succeeds is enough to show
  // that a document of exactly the limit is accepted.
  arg_.converterCmd = scratch_ + "/converter.sh";
  test::writeScript(*arg_.converterCmd, "exit 0");
  // The largest document read: a real one padded with blanks up to the limit.
  std::string document = test::readFile(test::fixturePath("lottie/ripple.json"));
  // Blanks after the closing brace are valid JSON whitespace, so the padded document still parses.
  document.resize(LottieCache::kMaxDocumentBytes, ' ');
  test::writeFile(*arg_.lottieFilePath, document);
  EXPECT_EQ(run(), 1) << out_;
  // One byte more, as a sparse file: refused by its size, nothing copied.
  TempDirUtil::deleteDir(workDir());
  // Growing the file this way adds a zero byte without rewriting it. The content no longer
  // matters, since the size alone must lead to the refusal.
  fs::resize_file(*arg_.lottieFilePath, LottieCache::kMaxDocumentBytes + 1);
  try {
    run();
    // Reached only if run() returns. The failure is recorded without an exception, so it does not
    // end up in the handler below.
    ADD_FAILURE() << "no refusal";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()),
              *arg_.lottieFilePath + ": the document is 33554433 bytes, more than the limit of " + "33554432 bytes");
  }
  // The accepted run had created this folder and it was deleted before the second run, so its
  // absence shows that the refusal came before any preparation.
  EXPECT_FALSE(fs::exists(workDir()));
}

TEST_F(LottieCacheTest, ADocumentThatCannotBeCopiedIsTracedAndGivesMinusOne) {
  // run() captures only stdout, so stderr needs its own capture, started before the call and
  // fetched after it.
  testing::internal::CaptureStderr();
  // No document was written in this test, so the copy fails with the system's "No such file"
  // error.
  EXPECT_EQ(run(), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "LottieCache: copying " + *arg_.lottieFilePath + " failed: No such file or directory\n");
  // The failure goes to stderr alone, and nothing may appear among the log lines on stdout.
  EXPECT_EQ(out_, "");
}

TEST_F(LottieCacheTest, PlacesAtMostAThousandLayersAndRefusesTooMuchCanvas) {
  const std::string picture = embedded(test::samplePicture(1, 1, 3));
  // Layer i gets ind i + 1. As frames are named by ind - 1, the file number equals i, so layer 0
  // makes 000.png.
  const auto document = [&](int side, int layers) {
    std::vector<std::pair<std::string, std::string>> assets;
    std::vector<test::SampleLayer> placed;
    for (int i = 0; i < layers; ++i) {
      assets.emplace_back("i" + std::to_string(i), picture);
      placed.push_back({i + 1, "i" + std::to_string(i), 0, 0, 0, 0});
    }
    return test::imageSequenceDocument(side, side, 10, assets, placed);
  };
  test::writeFile(*arg_.lottieFilePath, document(2, 1001));
  // The output is cut to 2000 characters so that a failure with a thousand layers stays readable.
  ASSERT_EQ(run(), 1000) << out_.substr(0, 2000);
  EXPECT_NE(out_.find("LottieCache\tWarning:the document has 1001 layers, only the first 1000 are placed\n"),
            std::string::npos);
  // Layers 0 to 999 are placed, so 999.png is the last frame and layer 1000 is the one dropped.
  EXPECT_TRUE(fs::exists(LottieCache::lottieFramesDir(*arg_.lottieFilePath) + "/999.png"));
  EXPECT_FALSE(fs::exists(LottieCache::lottieFramesDir(*arg_.lottieFilePath) + "/1000.png"));

  // One-pixel pictures on the largest canvas: refused before the first frame.
  test::writeFile(*arg_.lottieFilePath, document(16384, 40));
  try {
    run();
    ADD_FAILURE() << "no refusal";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), *arg_.lottieFilePath +
                                         ": 40 frames of 16384 x 16384 pixels are 10737418240 pixels to make, more "
                                         "than the limit of 3686400000 (1000 frames of 1440 x 2560)");
  }
  // The run before left a thousand frames in this folder. Finding it empty shows both that it was
  // cleared and that no new frame was started. A missing folder would make is_empty throw.
  EXPECT_TRUE(fs::is_empty(LottieCache::lottieFramesDir(*arg_.lottieFilePath)));
}

// A picture file's header is checked against the canvas before it is decoded:
// up to the process's picture budget (4096 x 4096 here) it is believed.
TEST_F(LottieCacheTest, PictureFileClaimingFarMoreThanTheCanvasIsRefusedUndecoded) {
  fs::create_directories(scratch_ + "/images");
  ASSERT_TRUE(ImageUtil::writePng(Image(1, 1, 0xFF00FF00), scratch_ + "/images/p.png"));
  // The PNG is kept in memory because each case forges its header from the same intact bytes.
  const std::string real = test::readFile(scratch_ + "/images/p.png");
  // 4096 x 4096 is exactly the 16777216 pixels allowed and gets past the size check; one more
  // column goes over it. The first case therefore fails later and with a different message.
  const struct {
    std::uint32_t width, height;
    const char* error;
  } cases[] = {{4096, 4096, "cannot be read as a picture"},  // believed, then the rows are found missing
               {4097, 4096, "claims 4097 x 4096 pixels, more than the 16777216 allowed on an area of 8 x 8"},
               {16000, 16000, "claims 16000 x 16000 pixels"}};
  for (const auto& c : cases) {
    std::string forged = real;
    for (int i = 0; i < 4; ++i) {
      // In a PNG the width is at bytes 16 to 19 and the height at 20 to 23, after the signature
      // and the chunk's length and type, highest byte first. A width of 4097 becomes 00 00 10 01.
      forged[std::size_t(16 + i)] = char(c.width >> (24 - 8 * i));
      forged[std::size_t(20 + i)] = char(c.height >> (24 - 8 * i));
    }
    test::writeFile(scratch_ + "/images/p.png", forged);
    test::writeFile(*arg_.lottieFilePath, R"({"fr":5,"w":8,"h":8,"assets":[{"id":"x","u":"images/","p":"p.png"}],
        "layers":[{"ind":1,"refId":"x","ks":{"p":{"k":[0,0]},"a":{"k":[0,0]}}}]})");
    try {
      run();
      ADD_FAILURE() << "no refusal";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("/images/p.png of asset \"x\" " + std::string(c.error)), std::string::npos)
          << e.what();
    }
  }
}

// One refused layer: ks is the layer's transform as JSON text, and line is the full log line
// expected, with its tab and newline.
struct RefusalCase {
  const char* name;
  const char* ks;
  const char* line;
};
// GoogleTest finds this by argument lookup and prints the case's name in failures instead of the
// struct's raw bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class LottieRefusal : public LottieCacheTest, public testing::WithParamInterface<RefusalCase> {};

TEST_P(LottieRefusal, LogsAndGivesMinusOne) {
  const RefusalCase& c = GetParam();
  // This differs from the document's rate of 30, so the check at the end can tell whether a
  // refused document changed it.
  arg_.fps = 25;
  test::writeFile(*arg_.lottieFilePath, std::string(R"({"fr":30,"w":8,"h":8,"assets":[{"id":"x","p":")") +
                                            embedded(test::samplePicture(4, 4, 5)) +
                                            R"("}],"layers":[{"ind":1,"refId":"x","ks":)" + c.ks + "}]}");
  EXPECT_EQ(run(), -1);
  EXPECT_NE(out_.find(c.line), std::string::npos) << out_;
  EXPECT_EQ(arg_.fps, 25);
}

// NoPositionK has a "p" object without "k", while NoAnchorK has no "a" object at all. Both the
// missing key and the missing parent must end in a log line.
INSTANTIATE_TEST_SUITE_P(
    Lottie, LottieRefusal,
    testing::Values(RefusalCase{"SmallScale", R"({"p":{"k":[0,0]},"a":{"k":[0,0]},"s":{"k":[50,50,100]}})",
                                "LottieCache\tWarning:[warn] createZov bad lottie json [with scale]\n"},
                    RefusalCase{"NoPositionK", R"({"p":{},"a":{"k":[0,0]}})",
                                "LottieCache\tcreateZov bad lottie json [positionK not array]\n"},
                    RefusalCase{"NoAnchorK", R"({"p":{"k":[0,0]}})",
                                "LottieCache\tcreateZov bad lottie json [anchorK not array]\n"}),
    test::caseName);

TEST(LottieAlign, CutsWhatFallsOffTheCanvasAndRefusesHugeOnes) {
  const std::string dir = test::makeScratchDir("lottie-align");
  const Image picture = test::samplePicture(5, 4, 6);
  ASSERT_TRUE(ImageUtil::writePng(picture, dir + "/p.png"));
  // 2 to the power of 40 becomes 0 when cut to 32 bits. An offset narrowed on the way would put
  // the picture back on the canvas and fail the comparison.
  const std::int64_t far = std::int64_t(1) << 40;
  // The offsets cut the 5 x 4 picture at the left, then at the right and top. The two far ones
  // leave nothing of it on the 6 x 5 canvas.
  for (const auto& [x, y] :
       std::vector<std::pair<std::int64_t, std::int64_t>>{{-3, 1}, {2, -2}, {far, 0}, {-far, -far}}) {
    ASSERT_EQ(LottieCache::alignPngSize(6, 5, x, y, dir + "/p.png", dir + "/t.png"), 0);
    const auto got = ImageUtil::read(dir + "/t.png");
    ASSERT_TRUE(got);
    EXPECT_TRUE(*got == test::placedOnCanvas(picture, 6, 5, x, y)) << x << "," << y;
  }
  // One pixel above the largest side, a side of zero and a missing picture all throw; alignPngSize
  // returns 0 for a picture that was placed, even if none of it is visible.
  EXPECT_THROW(LottieCache::alignPngSize(16385, 1, 0, 0, dir + "/p.png", dir + "/t.png"), std::runtime_error);
  EXPECT_THROW(LottieCache::alignPngSize(0, 5, 0, 0, dir + "/p.png", dir + "/t.png"), std::runtime_error);
  EXPECT_THROW(LottieCache::alignPngSize(6, 5, 0, 0, dir + "/missing.png", dir + "/t.png"), std::runtime_error);
}

// A converter stand-in that records its arguments and exits with the given code.
std::string stubConverter(const std::string& dir, int code) {
  const std::string path = dir + "/converter.sh";
  // The shell's echo joins the arguments with single spaces and ends with a newline, which is the
  // form the tests compare. Each run overwrites args.txt. The folder stands in single quotes, so
  // its path must not contain one.
  test::writeScript(path, "echo \"$@\" > '" + dir + "/args.txt'\nexit " + std::to_string(code));
  return path;
}

TEST_F(LottieCacheTest, DocumentRoadRunsTheConverterOnTheCopy) {
  test::writeFile(*arg_.lottieFilePath, test::readFile(test::fixturePath("lottie/ripple.json")));
  arg_.fps = 25;
  // Exit code 0 of the converter becomes the result 1, and the non-zero code 3 becomes -1.
  for (const auto& [code, result, line] :
       {std::tuple{0, 1, "createZov result=success"}, {3, -1, "createZov result=fail"}}) {
    arg_.converterCmd = stubConverter(scratch_, code);
    EXPECT_EQ(run(), result);
    EXPECT_NE(out_.find(std::string("LottieCache\t") + line + "\n"), std::string::npos) << out_;
    // The converter is given the copy in the work folder, not the input, followed by the rate from
    // arg_.
    EXPECT_EQ(test::readFile(scratch_ + "/args.txt"), workDir() + "/lottieFrames.json 25\n");
    EXPECT_TRUE(fs::is_empty(LottieCache::lottieFramesDir(*arg_.lottieFilePath)));
    EXPECT_EQ(arg_.fps, 25);
  }
  // A converter that cannot be started is an exception, unlike one that runs and fails. No result
  // line may be logged in that case.
  arg_.converterCmd = scratch_ + "/no-such-converter";
  EXPECT_THROW(run(), std::exception);
  EXPECT_EQ(out_, "");
}

TEST_F(LottieCacheTest, DocumentRoadCarriesThePicturesBesideTheCopy) {
  // ASSERT_TRUE needs a function returning void, which this lambda is. A failure leaves only the
  // lambda, and the test goes on.
  const auto writeImage = [](const std::string& path, const Image& image) {
    fs::create_directories(fs::path(path).parent_path());
    ASSERT_TRUE(ImageUtil::writePng(image, path).ok()) << path;
  };
  writeImage(scratch_ + "/images/img_0.png", Image(3, 2, 0xFF00FF00));
  writeImage(scratch_ + "/lottieFrames/000.png", Image(1, 1));  // would pass for frames of the frame road
  writeImage(test::makeScratchDir("lottie-outside") + "/secret.png", Image(1, 1));
  // Of the five assets only "a" is copied: "b" leaves the folder, "c" points into the name used
  // for frames, "d" does not exist and "e" is embedded. The shape layer (ty 4) sends the document
  // to the converter.
  test::writeFile(*arg_.lottieFilePath, R"({"v":"5.7","fr":25,"w":10,"h":10,"ip":0,"op":10,"assets":[
      {"id":"a","u":"images/","p":"img_0.png"}, {"id":"b","u":"../lottie-outside/","p":"secret.png"},
      {"id":"c","u":"","p":"lottieFrames/000.png"}, {"id":"d","u":"images/","p":"missing.png"},
      {"id":"e","p":"data:image/png;base64,AAAA"}],"layers":[{"ty":4,"ind":1}]})");
  arg_.converterCmd = stubConverter(scratch_, 0);
  // Pictures that cannot be carried along do not stop this road.
  ASSERT_EQ(run(), 1);
  EXPECT_EQ(test::readFile(workDir() + "/images/img_0.png"), test::readFile(scratch_ + "/images/img_0.png"));
  EXPECT_EQ(folderNames(workDir() + "/images"), std::vector<std::string>{"img_0.png"});
  // Joining "../lottie-outside/" to the work folder would lead to a folder beside it, so that is
  // where a stray copy would show up.
  EXPECT_FALSE(fs::exists(fs::path(workDir()).parent_path() / "lottie-outside"));
  EXPECT_TRUE(fs::is_empty(LottieCache::lottieFramesDir(*arg_.lottieFilePath)));
  EXPECT_NE(out_.find("the image \"../lottie-outside/secret.png\" lies outside the document's folder"),
            std::string::npos)
      << out_;
}

// A link inside the document's folder counts where it leads: a picture outside
// the folder is refused on the frame road and left out on the document road.
TEST_F(LottieCacheTest, PicturesReachedThroughLinksMustLieInsideTheFolder) {
  const std::string outside = test::makeScratchDir("lottie-link-outside");
  const Image inner(3, 2, 0xFF0000FF), outer(3, 2, 0xFFFF0000);
  fs::create_directories(scratch_ + "/images");
  fs::create_directories(scratch_ + "/shared");
  ASSERT_TRUE(ImageUtil::writePng(inner, scratch_ + "/shared/inner.png"));
  ASSERT_TRUE(ImageUtil::writePng(outer, outside + "/outer.png"));
  // The three links cover a file link that stays inside the folder, a file link that leaves it and
  // a folder link that leaves it. The written path looks as if it were inside in all three cases.
  fs::create_symlink(scratch_ + "/shared/inner.png", scratch_ + "/images/inner.png");
  fs::create_symlink(outside + "/outer.png", scratch_ + "/images/outer.png");
  fs::create_directory_symlink(outside, scratch_ + "/linked");
  arg_.converterCmd = stubConverter(scratch_, 0);
  const struct {
    const char* u;
    const char* p;
    bool inside;
  } cases[] = {{"images/", "inner.png", true}, {"images/", "outer.png", false}, {"linked/", "outer.png", false}};
  for (const auto& c : cases) {
    const std::string asset = std::string(R"({"id":"x","u":")") + c.u + R"(","p":")" + c.p + R"("})";
    const std::string relative = std::string(c.u) + c.p;
    SCOPED_TRACE(relative);
    // Frame road: one image layer.
    test::writeFile(*arg_.lottieFilePath,
                    R"({"fr":5,"w":4,"h":4,"assets":[)" + asset +
                        R"(],"layers":[{"ind":1,"refId":"x","ks":{"p":{"k":[0,0]},"a":{"k":[0,0]}}}]})");
    if (c.inside) {
      ASSERT_EQ(run(), 1) << out_;
      EXPECT_TRUE(frame("000.png") == test::placedOnCanvas(inner, 4, 4, 0, 0));
    } else {
      try {
        run();
        ADD_FAILURE() << "no refusal";
      } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("the image \"" + relative + "\" lies outside the document's folder"),
                  std::string::npos)
            << e.what();
      }
      // The first case wrote a 000.png at this same path, so its absence also shows that old
      // frames do not survive into a later run.
      EXPECT_FALSE(fs::exists(LottieCache::lottieFramesDir(*arg_.lottieFilePath) + "/000.png"));
    }
    // Document road: a shape layer beside the picture.
    test::writeFile(*arg_.lottieFilePath,
                    R"({"fr":5,"w":4,"h":4,"assets":[)" + asset + R"(],"layers":[{"ty":4,"ind":1}]})");
    // The same picture that is refused on the frame road is only left out here, so the result is 1
    // in all three cases.
    ASSERT_EQ(run(), 1) << out_;
    EXPECT_EQ(fs::exists(workDir() + "/" + relative), c.inside);
    if (c.inside) {
      EXPECT_EQ(test::readFile(workDir() + "/" + relative), test::readFile(scratch_ + "/shared/inner.png"));
    }
    // Checked in both directions: the line must appear for a picture outside and must not appear
    // for one inside.
    EXPECT_EQ(out_.find("lies outside the document's folder and is left out") != std::string::npos, !c.inside) << out_;
  }
}

// A FIFO beside the document is not a picture: the document road leaves it
// out with a line instead of waiting on it, and copies nothing.
TEST_F(LottieCacheTest, PictureThatIsNoRegularFileIsLeftOutOfTheDocumentRoad) {
  fs::create_directories(scratch_ + "/images");
  // Opening a FIFO for reading blocks until someone opens it for writing. Nobody does here, so an
  // attempt to copy it would hang the test.
  ASSERT_EQ(::mkfifo((scratch_ + "/images/pipe.png").c_str(), 0600), 0);
  arg_.converterCmd = stubConverter(scratch_, 0);
  test::writeFile(*arg_.lottieFilePath, R"({"fr":5,"w":4,"h":4,"assets":[{"id":"x","u":"images/","p":"pipe.png"}],)"
                                        R"("layers":[{"ty":4,"ind":1}]})");
  ASSERT_EQ(run(), 1) << out_;
  EXPECT_FALSE(fs::exists(workDir() + "/images/pipe.png"));
  EXPECT_NE(out_.find("the image \"images/pipe.png\" is not a regular file and is left out"), std::string::npos)
      << out_;
}

}  // namespace
}  // namespace zov
