#include "packing_test_util.h"

#include <filesystem>
#include <stdexcept>

#include "common/image_util.h"
#include "common/temp_dir_util.h"

namespace zov::test {
namespace fs = std::filesystem;

LogRecorder& LogRecorder::instance() {
  static LogRecorder* recorder = [] {
    auto* r = new LogRecorder();  // lives until the process ends, as the logger requires
    LogUtil::setSink(r);
    return r;
  }();
  return *recorder;
}

void LogRecorder::clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
}

std::vector<std::string> LogRecorder::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

std::vector<std::string> LogRecorder::linesStartingWith(std::string_view prefix) const {
  std::vector<std::string> out;
  for (const std::string& line : lines())
    if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
  return out;
}

bool LogRecorder::contains(std::string_view line) const {
  for (const std::string& l : lines())
    if (l == line) return true;
  return false;
}

void LogRecorder::add(char level, std::string_view tag, std::string_view marker, std::string_view message) {
  {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::string(1, level) + " " + std::string(tag) + " " + std::string(message));
  }
  LogUtil::writeStdout(std::string(tag) + "\t" + std::string(marker) + std::string(message) + "\n");
}

void LogRecorder::logInfo(std::string_view tag, std::string_view message) { add('I', tag, "", message); }
void LogRecorder::logError(std::string_view tag, std::string_view message) { add('E', tag, "Error:", message); }
void LogRecorder::logWarning(std::string_view tag, std::string_view message) { add('W', tag, "Warning:", message); }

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
