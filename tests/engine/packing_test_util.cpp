#include "packing_test_util.h"

#include <filesystem>
#include <stdexcept>

#include "common/image_util.h"
#include "common/temp_dir_util.h"

namespace zov::test {
namespace fs = std::filesystem;

SrcEntry maskSource(std::string maskPath) {
  SrcEntry e;
  e.maskPath = std::move(maskPath);
  return e;
}

Image filled(int w, int h, std::uint32_t argb) { return Image(w, h, argb); }

void writeImage(const std::string& path, const Image& image) {
  fs::create_directories(fs::path(path).parent_path());
  if (Status st = ImageUtil::writePng(image, path); !st) throw std::runtime_error(st.error().text);
}

Image readImage(const std::string& path) {
  auto image = ImageUtil::read(path);
  if (!image) throw std::runtime_error("cannot decode " + path);
  return *image;
}

std::string preparePngFramesDir(CommonArg& arg, const std::string& input) {
  arg.resMediaType = kResPng;
  arg.inputPngDirPath = input;
  TempDirUtil::pngCacheRoot(true);  // nothing of an earlier test, "Raw" and "-Resized" folders included
  const std::string dir = arg.getFramesDir();
  fs::create_directories(dir);
  return dir;
}

}  // namespace zov::test
