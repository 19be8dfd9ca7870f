// libFuzzer target for the SVGA movie decoding. The first byte picks what the
// rest is fed to: 0 the message decoder (and the sprites built from it), 1 the
// JSON movie document, 2 the path data parser, 3 the zip unpacking, 4 the
// zlib inflating followed by the message decoder; every path found is built.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <filesystem>

#include "inputs/svga/svga.h"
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

void fuzzMessage(std::span<const std::uint8_t> bytes) {
  auto movie = zov::svga2zov::decodeMovieEntity(bytes);
  if (!movie.ok()) return;
  // The sprites only: building the whole movie would write its images as files.
  for (const auto& message : movie->sprites) {
    auto sprite = zov::SVGAVideoSpriteEntity::fromMessage(message);
    if (sprite.ok()) buildOutlines(*sprite);
  }
}

void fuzzJson(std::string_view text) {
  auto document = zov::parseMovieSpec(text);
  if (!document.ok()) return;
  // The cache folder stays empty, so image look-ups find nothing and write nothing.
  auto movie = zov::SVGAVideoEntity::fromJson(*document, cacheDir());
  if (!movie.ok()) return;
  (void)movie->prepare();
  for (auto& sprite : movie->spriteList) buildOutlines(sprite);
}

void fuzzPath(std::string_view text) {
  zov::SVGAPath path(text);
  if (auto built = path.buildPath(); built.ok()) (void)(*built)->toPainterPath();
}

// Unpacks into a folder of its own beside the cache, emptied before each input,
// with small bounds so that a bomb is met quickly.
void fuzzZip(std::span<const std::uint8_t> bytes) {
  namespace fs = std::filesystem;
  const std::string dir = cacheDir() + "-unzip";
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir, ec);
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
