// Frame rendering throughput: the sample movies and a synthetic 750 x 750
// movie of 200 sprites (bitmaps under changing transforms, vector shapes with
// fills and strokes, clip paths and a matte group), drawn into "%03d.png"
// frames on one thread and on the default number of threads.
//
//   svga_bench [synthetic frames]      (default 120)
//
// Works in a temporary folder of its own and removes it at the end.
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench_clock.h"
#include "bench_inputs.h"
#include "common/common_arg.h"
#include "common/log_util.h"
#include "inputs/svga/svga.h"
#include "inputs/svga/svga_drawer.h"
#include "svga/render_samples.h"

namespace {

using namespace zov;
namespace fs = std::filesystem;
using bench::Clock;
using Type = SVGAVideoShapeEntity::Type;

// Width and height of the synthetic movie; its sprites also circle the middle of this square.
constexpr int kSide = 750;
// Counts the matte sprite too, so syntheticMovie adds one matte and then sprites 1 to 199.
constexpr int kSprites = 200;

// Picks one of three shape kinds by sprite % 3, so neighbouring sprites differ. The result depends
// on the number alone, which keeps the movie the same from run to run.
SVGAVideoShapeEntity shapeFor(int sprite) {
  SVGAVideoShapeEntity shape;
  // The product wraps at 32 bits, the shift leaves its top 24 bits as the colour, and the OR makes
  // it opaque. Sprite 1 gives 0x9E3779B1, then 0x9E3779, then 0xFF9E3779; sprite 0 gives plain
  // black, 0xFF000000.
  const std::uint32_t colour = 0xFF000000u | (std::uint32_t(sprite) * 2654435761u >> 8);
  switch (sprite % 3) {
    case 0:
      shape.type = Type::ellipse;
      shape.args = {{"x", 0}, {"y", 0}, {"radiusX", 30 + sprite % 20}, {"radiusY", 20 + sprite % 15}};
      shape.styles = SVGAShapeStyle{colour, 0xFF202020, 2};
      break;
    case 1:
      shape.type = Type::rect;
      shape.args = {{"x", -25}, {"y", -15}, {"width", 50}, {"height", 30}, {"cornerRadius", 6}};
      shape.styles = SVGAShapeStyle{colour, 0, 0};
      break;
    default:
      shape.args = {{"d", "M-30 0 C-30 -40 30 -40 30 0 C30 40 -30 40 -30 0 Z M-10 0 L10 0 L0 15 Z"}};
      // The mask lowers the alpha byte from 0xFF to 0x80 and keeps the colour, so sprite 2 gets
      // 0x803C6EF3 beside the opaque 0xFF3C6EF3.
      shape.styles = SVGAShapeStyle{colour & 0x80FFFFFF, colour, 4};
      break;
  }
  return shape;
}

// 200 sprites moving on circles: 80 bitmaps, 110 vector sprites, every
// tenth under a clip path, and a matte masking a group of ten.
SVGAVideoEntity syntheticMovie(int frames) {
  SVGAVideoEntity movie;
  movie.videoSize = {kSide, kSide};
  movie.frames = frames;
  // The keys bitmap0 to bitmap3 must match those the sprite loop builds with i % 4. The first
  // argument runs through 64, 96, 128 and 160.
  for (int k = 0; k < 4; ++k)
    movie.imageMap.emplace("bitmap" + std::to_string(k), bench::softBlob(64 + 32 * k, std::uint32_t(k)));

  const auto addSprite = [&](std::string key, std::optional<std::string> matte, int index, bool bitmap) {
    SVGAVideoSpriteEntity sprite;
    sprite.imageKey = std::move(key);
    sprite.matteKey = std::move(matte);
    // One immutable list is shared by all frames of the sprite, so a long movie does not copy the
    // shape per frame. A bitmap sprite gets an empty list.
    const auto shapes = std::make_shared<const SVGAVideoSpriteFrameEntity::ShapeList>(
        bitmap ? SVGAVideoSpriteFrameEntity::ShapeList{} : SVGAVideoSpriteFrameEntity::ShapeList{shapeFor(index)});
    for (int f = 0; f < frames; ++f) {
      SVGAVideoSpriteFrameEntity frame;
      // The index shifts the phase, so sprites do not move or fade in step. Alpha then swings
      // between 0.2 and 1.0.
      const double t = f * 0.05 + index;
      frame.alpha = 0.6 + 0.4 * std::sin(t);
      frame.layout = {96, 96};
      // The radius lies between 80 and 329, so around the centre at 375 a sprite's origin stays
      // between 46 and 704, inside the canvas.
      const double r = 80 + (index * 7) % 250;
      // Qt applies the last call to points first: the sprite is scaled and turned about its own
      // origin, then moved onto its circle. Another order would bend the path.
      frame.transform = QTransform()
                            .translate(kSide / 2.0 + r * std::cos(t), kSide / 2.0 + r * std::sin(t))
                            .rotate(f * 3.0 + index)
                            .scale(0.8 + 0.3 * std::sin(t * 0.7), 0.8 + 0.3 * std::sin(t * 0.7));
      // Indexes 5, 15, 25 and so on are multiples of 5, so every clipped sprite is a bitmap one.
      if (index % 10 == 5) frame.maskPath.emplace("M-40 -40 L40 -40 Q60 0 40 40 L-40 40 Z");
      frame.shapes = shapes;
      sprite.frames.push_back(std::move(frame));
    }
    movie.spriteList.push_back(std::move(sprite));
  };
  // Sprites 1 to 10 name this key as their matte, so the two spellings must agree.
  addSprite("ring.matte", std::nullopt, 0, false);
  for (int i = 1; i < kSprites; ++i) {
    // Remainders 0 and 1 are bitmaps: sprite 5 uses bitmap1, while sprite 2 becomes vector2 with a
    // shape of its own.
    const bool bitmap = i % 5 < 2;
    const std::string key = bitmap ? "bitmap" + std::to_string(i % 4) : "vector" + std::to_string(i);
    addSprite(key, i <= 10 ? std::optional<std::string>("ring.matte") : std::nullopt, i, bitmap);
  }
  return movie;
}

// Silences the per-frame progress lines while timing.
class QuietLog : public LogSink {
 public:
  void logInfo(std::string_view, std::string_view) override {}
  // Errors still reach stderr, so a failing run is not silent. The views need not end in a zero
  // byte, hence the explicit lengths.
  void logError(std::string_view tag, std::string_view message) override {
    std::fprintf(stderr, "%.*s\t%.*s\n", int(tag.size()), tag.data(), int(message.size()), message.data());
  }
  void logWarning(std::string_view, std::string_view) override {}
};

void measure(const std::string& name, const SVGAVideoEntity& movie, const fs::path& work) {
  // 1 draws on one thread; 0 stands for the default number, as the label below shows.
  for (unsigned threads : {1u, 0u}) {
    // Each run gets its own folder, such as name_1 and name_0, so the second cannot meet frames
    // left by the first.
    const fs::path cache = work / (name + "_" + std::to_string(threads));
    fs::create_directories(cache);
    SVGADrawer drawer(movie, cache.string(), std::nullopt, std::nullopt);
    drawer.setWorkerCount(threads);
    CommonArg arg;
    arg.hdrScaleFactor = 1.0f;
    // The clock starts after the drawer is built and configured, so only drawAllFrames is timed.
    const auto start = Clock::now();
    const int frames = drawer.drawAllFrames(arg);
    const double seconds = bench::secondsSince(start);
    const std::string label = threads == 1 ? "1 thread" : "default threads";
    std::printf("%-28s %4.0f x %-4.0f %4d frames  %-16s %8.1f frames/s\n", name.c_str(), movie.videoSize.width,
                movie.videoSize.height, frames, label.c_str(), frames / seconds);
    fs::remove_all(cache);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Text that is not a number reads as 0 and is raised to 1, so "abc" draws one frame.
  const int syntheticFrames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 120;
  // mkdtemp writes the final name over the X characters, so this has to be a writable array.
  char pattern[] = "/tmp/svga_bench_XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const fs::path work = pattern;
  // The sink is handed over by address, so it is static to outlive the calls that log.
  static QuietLog quiet;
  LogUtil::setSink(&quiet);
  std::printf("processor threads: %u\n", std::thread::hardware_concurrency());

  for (const char* name :
       {"alarm_1x-json-zip", "matteBitmap_2x-zlib-pb", "audio_biling_2x-zlib-pb", "EmptyState_zip-binary+spec"}) {
    const fs::path cache = work / name;
    fs::create_directories(cache);
    // A sample that cannot be opened or drawn is reported and the loop goes on with the next one.
    try {
      const SVGAVideoEntity movie =
          test::openSvgaSample(std::string(ZOV_SVGA_SAMPLES) + "/" + name + ".svga", cache.string());
      measure(name, movie, work);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s: %s\n", name, e.what());
    }
  }
  measure("synthetic 200 sprites", syntheticMovie(syntheticFrames), work);
  // Also removes the folders the samples were opened with; measure deletes only the ones it made.
  fs::remove_all(work);
  return 0;
}
