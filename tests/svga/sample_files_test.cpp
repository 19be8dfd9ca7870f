// The sample files of tests/fixtures/svga, opened the way the reader entry
// will: archives extracted into the cache folder, zlib bodies inflated.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "inputs/svga/svga.h"
#include "support/test_support.h"
#include "svga/svga_test_util.h"

namespace zov {
namespace {

namespace fs = std::filesystem;
using Type = SVGAVideoShapeEntity::Type;

std::string sample(const char* name) { return test::fixturePath(std::string("svga/") + name); }

// Inflates the file, decodes the message, then builds the movie, which may write its images and
// audio into cacheDir. The checks are EXPECT ones because gtest's ASSERT macros return without a
// value and so do not compile in a function that returns a movie.
SVGAVideoEntity fromZlibSample(const char* name, const std::string& cacheDir) {
  const std::string body = test::inflateZlib(test::readFile(sample(name)));
  auto message = svga2zov::decodeMovieEntity(test::wire::span(body));
  EXPECT_TRUE(message.ok()) << (message.ok() ? "" : message.error().text);
  auto movie = SVGAVideoEntity::fromMessage(std::move(message.value()), cacheDir);
  EXPECT_TRUE(movie.ok()) << (movie.ok() ? "" : movie.error().text);
  return std::move(movie.value());
}

// Reads what an earlier test::unzipTopLevel() call left in cacheDir, so the archive must be
// extracted there first. The same folder is handed on to the movie.
SVGAVideoEntity fromSpecFile(const std::string& cacheDir) {
  auto document = parseMovieSpec(test::readFile(cacheDir + "/movie.spec"));
  EXPECT_TRUE(document.ok()) << (document.ok() ? "" : document.error().text);
  auto movie = SVGAVideoEntity::fromJson(*document, cacheDir);
  EXPECT_TRUE(movie.ok()) << (movie.ok() ? "" : movie.error().text);
  return std::move(movie.value());
}

// Counterpart of fromSpecFile() for the binary form, with the same need for an extracted archive.
// The bytes stay in a named local because the span refers to them during the call.
SVGAVideoEntity fromBinaryFile(const std::string& cacheDir) {
  const std::string bytes = test::readFile(cacheDir + "/movie.binary");
  auto movie = SVGAVideoEntity::fromMessageBytes(test::wire::span(bytes), cacheDir);
  EXPECT_TRUE(movie.ok()) << (movie.ok() ? "" : movie.error().text);
  return std::move(movie.value());
}

// Builds every clip path and shape outline once, as drawing all frames would.
void buildEveryOutline(SVGAVideoEntity& movie) {
  // The ASSERT macros below leave only this helper when they fail, and the calling test goes on.
  for (auto& sprite : movie.spriteList) {
    for (auto& frame : sprite.frames) {
      if (frame.maskPath) {
        ASSERT_TRUE(frame.maskPath->buildPath().ok()) << frame.maskPath->text();
      }
      // The list is dereferenced without a null check, so a frame must hold a list even when it
      // has no shapes.
      for (const auto& shape : *frame.shapes) ASSERT_TRUE(shape.buildShapePath().ok());
    }
  }
}

TEST(SampleFiles, AlarmJsonMovie) {
  const std::string dir = test::makeScratchDir("alarm");
  test::unzipTopLevel(sample("alarm_1x-json-zip.svga"), dir);
  auto movie = fromSpecFile(dir);
  EXPECT_EQ(movie.fps, 20);
  EXPECT_EQ(movie.frames, 161);
  EXPECT_EQ(movie.videoSize, (SVGASize{112, 112}));
  ASSERT_EQ(movie.imageMap.size(), 1u);
  EXPECT_GT(movie.imageMap.at("Bitmap1").width, 0);
  ASSERT_EQ(movie.spriteList.size(), 1u);
  const auto& sprite = movie.spriteList[0];
  EXPECT_EQ(sprite.imageKey, "Bitmap1");
  // Must be an ASSERT: frames 0 and 160 are indexed below, and a shorter list would be read out of
  // bounds.
  ASSERT_EQ(sprite.frames.size(), 161u);
  EXPECT_EQ(sprite.frames[0].alpha, 0.5);
  EXPECT_EQ(sprite.frames[0].layout, (SVGASize{151, 136}));
  // Transform values are kept in single precision. The expected value is therefore the float
  // nearest 1.408176 widened to double, which is not equal to the double literal 1.408176.
  EXPECT_EQ(sprite.frames[0].transform.m11(), static_cast<double>(1.408176f));
  // The last frame entry is empty: the sprite is not drawn there.
  EXPECT_EQ(sprite.frames[160].alpha, 0);
  EXPECT_FALSE(sprite.frames[160].maskPath);
  buildEveryOutline(movie);
  // The leading star unwraps the result and leaves a pointer to the outline, which stays with the
  // frame's maskPath.
  const VectorPath* clip = *movie.spriteList[0].frames[0].maskPath->buildPath();
  EXPECT_EQ(clip->elements().front().op, VectorPath::Op::kMove);
  EXPECT_EQ(clip->elements()[1].op, VectorPath::Op::kQuad);
  EXPECT_EQ(clip->elements().back().op, VectorPath::Op::kClose);
  EXPECT_TRUE(movie.prepare().ok());
  EXPECT_TRUE(movie.audioItems.empty());
}

TEST(SampleFiles, MatteBitmapMessageMovie) {
  const std::string dir = test::makeScratchDir("matte");
  auto movie = fromZlibSample("matteBitmap_2x-zlib-pb.svga", dir);
  EXPECT_EQ(movie.fps, 30);
  EXPECT_EQ(movie.frames, 30);
  EXPECT_EQ(movie.videoSize, (SVGASize{400, 400}));
  ASSERT_EQ(movie.imageMap.size(), 1u);
  EXPECT_TRUE(movie.imageMap.count("dengziqi"));
  // Reading the message also leaves the image in the cache folder, as a file named after its key.
  EXPECT_TRUE(fs::is_regular_file(dir + "/dengziqi.png"));
  ASSERT_EQ(movie.spriteList.size(), 4u);
  EXPECT_EQ(movie.spriteList[0].imageKey, "dengziqi.matte");
  EXPECT_FALSE(movie.spriteList[0].matteKey);
  int withMatte = 0;
  bool sawRect = false, sawKeepShare = false;
  for (const auto& sprite : movie.spriteList) {
    EXPECT_EQ(sprite.frames.size(), 30u);
    // Adds 1 for a match and 0 otherwise. An empty optional is unequal to any string, so a sprite
    // without a matte key adds nothing: of the four sprites the first is the matte and the other
    // three count.
    withMatte += sprite.matteKey == "dengziqi.matte";
    for (std::size_t i = 0; i < sprite.frames.size(); ++i) {
      const auto& shapes = *sprite.frames[i].shapes;
      sawRect |= !shapes.empty() && shapes[0].type == Type::rect;
      // Compares the pointers, not the lists: a frame that keeps its predecessor's shapes shares
      // the same list object. The test of i comes first because i - 1 would wrap around at 0, and
      // an empty list does not count as sharing.
      sawKeepShare |= i > 0 && !shapes.empty() && sprite.frames[i].shapes == sprite.frames[i - 1].shapes;
    }
  }
  EXPECT_EQ(withMatte, 3);
  EXPECT_TRUE(sawRect);
  EXPECT_TRUE(sawKeepShare);
  buildEveryOutline(movie);
}

TEST(SampleFiles, AudioBilingMessageMovie) {
  const std::string dir = test::makeScratchDir("biling");
  auto movie = fromZlibSample("audio_biling_2x-zlib-pb.svga", dir);
  EXPECT_EQ(movie.fps, 60);
  EXPECT_EQ(movie.frames, 60);
  EXPECT_EQ(movie.videoSize, (SVGASize{400, 400}));
  EXPECT_TRUE(movie.imageMap.empty());  // its one entry is audio
  ASSERT_EQ(movie.spriteList.size(), 2u);
  EXPECT_EQ((*movie.spriteList[0].frames[0].shapes)[0].type, Type::ellipse);
  buildEveryOutline(movie);

  // The audio list is read only after prepare() has succeeded, so this order has to stay.
  ASSERT_TRUE(movie.prepare().ok());
  ASSERT_EQ(movie.audioItems.size(), 1u);
  const SVGAAudioItem& audio = movie.audioItems[0];
  EXPECT_EQ(audio.startFrame, 0);
  EXPECT_EQ(audio.totalTime, 1960);
  EXPECT_EQ(audio.path, fs::absolute(dir).string() + "/audio/flowering.mp3");
  // An MP3 file with an ID3v2 tag starts with these three letters, so this shows that the audio
  // bytes themselves were written, not just a file of the right name.
  EXPECT_EQ(test::readFile(*audio.path).substr(0, 3), "ID3");
}

// Compares what both forms carry: the JSON form has double alphas and
// arguments where the message has floats.
void expectSameFrame(SVGAVideoSpriteFrameEntity& json, SVGAVideoSpriteFrameEntity& message, const std::string& where) {
  // Adds the sprite and frame to each failure message raised in this call, without which thousands
  // of frames could not be told apart.
  SCOPED_TRACE(where);
  EXPECT_EQ(static_cast<float>(json.alpha), static_cast<float>(message.alpha));
  EXPECT_EQ(json.layout, message.layout);
  EXPECT_EQ(json.transform, message.transform);
  // Both must agree before either path is dereferenced below; the loop over the shapes relies on
  // the equal sizes in the same way.
  ASSERT_EQ(json.maskPath.has_value(), message.maskPath.has_value());
  if (json.maskPath) {
    // Two stars are needed: one unwraps the result, the other follows the pointer.
    // buildShapePath() further down gives a path by value, so one is enough there.
    EXPECT_EQ(**json.maskPath->buildPath(), **message.maskPath->buildPath());
  }
  ASSERT_EQ(json.shapes->size(), message.shapes->size());
  for (std::size_t k = 0; k < json.shapes->size(); ++k) {
    const auto& a = (*json.shapes)[k];
    const auto& b = (*message.shapes)[k];
    EXPECT_EQ(a.type, b.type);
    EXPECT_EQ(a.styles, b.styles);
    EXPECT_EQ(a.transform, b.transform);
    EXPECT_EQ(*a.buildShapePath(), *b.buildShapePath());
  }
}

TEST(SampleFiles, EmptyStateGivesOneModelInBothForms) {
  const std::string dir = test::makeScratchDir("emptystate");
  test::unzipTopLevel(sample("EmptyState_zip-binary+spec.svga"), dir);
  EXPECT_FALSE(fs::exists(dir + "/__MACOSX"));
  auto binary = fromBinaryFile(dir);
  auto spec = fromSpecFile(dir);
  for (const SVGAVideoEntity* movie : {&binary, &spec}) {
    EXPECT_EQ(movie->fps, 60);
    EXPECT_EQ(movie->frames, 563);
    EXPECT_EQ(movie->videoSize, (SVGASize{100, 100}));
    EXPECT_TRUE(movie->imageMap.empty());
    ASSERT_EQ(movie->spriteList.size(), 10u);
  }
  for (std::size_t s = 0; s < binary.spriteList.size(); ++s) {
    auto& a = spec.spriteList[s];
    auto& b = binary.spriteList[s];
    EXPECT_EQ(a.imageKey, b.imageKey);
    // Treats an absent matte key and an empty one as the same, so the two forms may differ in
    // that.
    EXPECT_EQ(a.matteKey.value_or(""), b.matteKey.value_or(""));
    ASSERT_EQ(a.frames.size(), 563u);
    ASSERT_EQ(b.frames.size(), 563u);
    for (std::size_t i = 0; i < a.frames.size(); ++i) {
      expectSameFrame(a.frames[i], b.frames[i], *b.imageKey + " frame " + std::to_string(i));
      // A failed ASSERT in expectSameFrame() returns only from that helper. This stops at the
      // first differing frame instead of reporting on up to 10 x 563 of them.
      if (HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace zov
