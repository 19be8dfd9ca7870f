// Helpers of the packing tests: a log recorder, small images on disk and a
// CommonArg whose frames folder is the PNG cache's folder of a given input.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/common_arg.h"
#include "common/image.h"
#include "common/log_util.h"

namespace zov::test {

// Records every log line as "I|W|E tag message" and still prints it the way
// the logger does without a sink, so that other tests of the same process
// see their output. Installed on first use; the logger's slot is process-wide.
class LogRecorder : public LogSink {
 public:
  static LogRecorder& instance();
  void clear();
  std::vector<std::string> lines() const;
  // Lines that begin with the given prefix, e.g. "W GetMaskFrame ".
  std::vector<std::string> linesStartingWith(std::string_view prefix) const;
  bool contains(std::string_view line) const;

  void logInfo(std::string_view tag, std::string_view message) override;
  void logError(std::string_view tag, std::string_view message) override;
  void logWarning(std::string_view tag, std::string_view message) override;

 private:
  void add(char level, std::string_view tag, std::string_view marker, std::string_view message);
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

// A dynamic source with only its mask folder set.
SrcEntry maskSource(std::string maskPath);

// An image filled with one ARGB value.
Image filled(int w, int h, std::uint32_t argb);

// Writes the image as PNG (creating the folder); throws when it cannot.
void writeImage(const std::string& path, const Image& image);

// Reads an image back; fails the test (throws) when it does not decode.
Image readImage(const std::string& path);

// A PNG-frames conversion of the input folder `input` (which need not exist):
// its frames folder is the PNG cache's folder for that input. The cache is
// emptied first.
std::string preparePngFramesDir(CommonArg& arg, const std::string& input);

}  // namespace zov::test
