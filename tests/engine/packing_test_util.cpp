/*
 * Supplies the packing tests with images on disk and a frames folder to put them in. Image
 * failures are thrown as exceptions, so a broken setup ends the test at once.
 */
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

std::string forgedPngHeader(std::uint32_t w, std::uint32_t h) {
  // The explicit length of 16 keeps the zero bytes, at which a plain C string would end.
  std::string bytes("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16);
  for (std::uint32_t v : {w, h})
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(char(v >> shift));
  // Depth 8, colour type 6 (RGBA) and three zero methods complete the header; the zeros after it
  // stand where checksum and data would be.
  bytes.append("\x08\x06\0\0\0", 5);
  bytes.append(1000, '\0');
  return bytes;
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
