// libFuzzer target for the SVGA movie decoding. The first byte picks what the
// rest is fed to: 0 the message decoder (and the movie built from it, its
// images and audio included), 1 the JSON movie document, 2 the path data
// parser, 3 the zip unpacking, 4 the zlib inflating followed by the message
// decoder; every path found is built, and every movie built is drawn on a
// small canvas, a few frames only, so that inputs keep running fast.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <filesystem>

#include "common/common_arg.h"
#include "inputs/svga/svga.h"
#include "inputs/svga/svga_drawer.h"
#include "inputs/svga/svga_util.h"

namespace {

// An empty folder given by the runner; nothing is ever written into it.
const std::string& cacheDir() {
  static const std::string dir = [] {
    const char* given = std::getenv("SVGA_FUZZ_CACHE");
    return std::string(given && *given ? given : "/nonexistent-svga-fuzz-cache");
  }();
  return dir;
}

void buildOutlines(zov::SVGAVideoSpriteEntity& sprite) {
  for (auto& frame : sprite.frames) {
    if (frame.maskPath) {
      if (auto path = frame.maskPath->buildPath(); path.ok()) (void)(*path)->toPainterPath();
    }
    for (const auto& shape : *frame.shapes) {
      if (auto outline = shape.buildShapePath(); outline.ok()) {
        outline->transform(frame.transform);
        (void)outline->toPainterPath();
      }
    }
  }
}

// A folder of its own beside the cache, emptied before each input.
std::string freshDir(std::string_view suffix) {
  namespace fs = std::filesystem;
  const std::string dir = cacheDir() + std::string(suffix);
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir, ec);
  return dir;
}

// Draws the first frames on a canvas of at most 64 pixels a side, with one
// dynamic image and one text item on keys the movie may use.
void draw(zov::SVGAVideoEntity& movie, const std::string& dir) {
  for (auto& sprite : movie.spriteList) buildOutlines(sprite);
  movie.frames = std::min(movie.frames, 3);
  std::vector<std::string> images, texts;
  if (!movie.spriteList.empty() && movie.spriteList.front().imageKey) {
    images.push_back(*movie.spriteList.front().imageKey);
  }
  if (movie.spriteList.size() > 1 && movie.spriteList.back().imageKey) {
    texts.push_back(*movie.spriteList.back().imageKey);
  }
  zov::SVGADrawer drawer(movie, dir, images, texts);
  drawer.setWorkerCount(1);
  drawer.setMaxCanvasSide(64);
  zov::CommonArg arg;
  arg.isZuxx = !images.empty() || !texts.empty();
  (void)drawer.drawAllFrames(arg);
}

void fuzzMessage(std::span<const std::uint8_t> bytes) {
  auto message = zov::svga2zov::decodeMovieEntity(bytes);
  if (!message.ok()) return;
  // Building the movie writes its images and audio into the folder.
  const std::string dir = freshDir("-movie");
  auto movie = zov::SVGAVideoEntity::fromMessage(std::move(*message), dir);
  if (!movie.ok() || !movie->prepare().ok()) return;
  draw(*movie, dir);
}

void fuzzJson(std::string_view text) {
  auto document = zov::parseMovieSpec(text);
  if (!document.ok()) return;
  // The cache folder stays empty, so image look-ups find nothing and write nothing.
  auto movie = zov::SVGAVideoEntity::fromJson(*document, cacheDir());
  if (!movie.ok()) return;
  (void)movie->prepare();
  draw(*movie, freshDir("-json"));
}

void fuzzPath(std::string_view text) {
  zov::SVGAPath path(text);
  if (auto built = path.buildPath(); built.ok()) (void)(*built)->toPainterPath();
}

// Unpacks into a folder of its own beside the cache, emptied before each input,
// with small bounds so that a bomb is met quickly.
void fuzzZip(std::span<const std::uint8_t> bytes) {
  const std::string dir = freshDir("-unzip");
  zov::SvgaUtil::unzip(bytes, dir, zov::SvgaUtil::ArchiveLimits{64, 1 << 20, 4 << 20});
}

void fuzzZlib(std::span<const std::uint8_t> bytes) {
  auto inflated = zov::SvgaUtil::inflate(bytes, 4 << 20);
  if (inflated.ok()) fuzzMessage(*inflated);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> rest(data + 1, size - 1);
  const std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());
  switch (data[0] % 5) {
    case 0: fuzzMessage(rest); break;
    case 1: fuzzJson(text); break;
    case 2: fuzzPath(text); break;
    case 3: fuzzZip(rest); break;
    default: fuzzZlib(rest); break;
  }
  return 0;
}
