// The animated-WebP road: webpmux's information text gives the canvas, the
// frame placements and the frame rate; webpmux splits the animation into still
// frame files, dwebp decodes each, and the frames are composited onto the
// canvas into "zov_frames" of the input's work folder, where the engine finds them.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "common/file_util.h"
#include "common/frame_file_name.h"
#include "common/image_util.h"
#include "common/log_util.h"
#include "common/path_text.h"
#include "common/process_util.h"
#include "common/temp_dir_util.h"
#include "inputs/input_readers.h"
#include "inputs/webp_canvas.h"
#include "inputs/webp_info.h"

namespace zov::WebPConverter {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kTag = "WebPConverter";

// Why the reading failed, for the one error line that ends it; the first cause wins.
struct Failure {
  std::string cause;
  void note(std::string text) {
    if (cause.empty()) cause = std::move(text);
  }
};

// The frame files extracted by webpmux follow the PNG frames' numbering.
std::string webpFileName(int index) { return fs::path(frameFileName(index)).replace_extension(".webp").string(); }

// A fresh empty folder; whatever lies at its path is removed first.
void makeEmptyDir(const std::string& dir) {
  TempDirUtil::deleteDir(dir);
  TempDirUtil::ensureDirs(dir);
}

// The error says why: a webpmux that cannot be started is no fault of the
// input, while a text that gives no information means webpmux found no animation in it.
Result<WebpInfo> getWebpFrameCount(const CommonArg& arg, const std::string& input) {
  std::optional<Result<WebpInfo>> parsed;
  const auto run =
      ProcessUtil::runReadingOutput({arg.webpmuxCmd.value_or("webpmux"), "-info", input},
                                    [&](std::istream& text) { parsed = WebpInfoParser::parseWebpInfo(text); });
  if (!run) return Error{run.error().text};
  if (!*parsed) return Error{"not an animated WebP: " + parsed->error().text};
  return std::move(*parsed);
}

int extractWebAniToWebp(const CommonArg& arg, const std::string& input, const std::string& webpsDir, int frameCount,
                        Failure& failure) {
  const std::string source = absolutePath(input);
  for (int i = 0; i < frameCount; ++i) {
    const auto code = ProcessUtil::run({arg.webpmuxCmd.value_or("webpmux"), "-get", "frame", std::to_string(i + 1),
                                        source, "-o", absolutePath(webpsDir) + "/" + webpFileName(i)});
    if (!code || *code != 0) {
      LogUtil::logInfo(kTag, "extractWebAniToWebp result=fail index=" + std::to_string(i));
      failure.note(code ? "webpmux could not extract frame " + std::to_string(i + 1) + " of " +
                              std::to_string(frameCount)
                        : code.error().text);
      return -1;
    }
  }
  return 0;
}

// Decodes frame file i and composites it; the finished frame is the whole canvas.
int convertOneFrame(const CommonArg& arg, const std::string& frameFile, const std::string& framesDir, int index,
                    const WebpFrameOffset& placement, WebpCanvas& canvas, ImageUtil::PngSpeed speed, Failure& failure) {
  const std::string pngName = frameFileName(index);
  const std::string tmpPath = framesDir + "/_tmp_" + pngName;
  const std::string framePath = framesDir + "/" + pngName;
  const auto code = ProcessUtil::run({arg.dwebpCmd.value_or("dwebp"), frameFile, "-o", tmpPath});
  if (!code || *code != 0) {
    LogUtil::logInfo(kTag, "convertWebpsToPng result=fail fileName=" + pngName);
    failure.note(code ? "dwebp could not decode frame file " + webpFileName(index) : code.error().text);
    return -1;
  }
  // The image reader turns a frame without alpha (an RGB PNG) into an opaque one.
  const auto decoded = ImageUtil::read(tmpPath);
  if (!decoded || decoded->empty()) {
    LogUtil::logInfo(kTag, "alignPngSizeResult result=fail fileName=" + tmpPath);
    failure.note("the decoded frame " + tmpPath + " cannot be read");
    return -1;
  }
  canvas.drawFrame(*decoded, placement);
  std::error_code ec;
  if (canvas.image() == *decoded) {
    // The frame is the whole picture already: keep dwebp's file instead of encoding it again.
    fs::rename(tmpPath, framePath, ec);
    if (!ec) return 0;
  }
  if (auto written = ImageUtil::writePng(canvas.image(), framePath, speed); !written) {
    failure.note(written.error().text);
    return -1;
  }
  TempDirUtil::deleteFile(tmpPath);
  return 0;
}

// Frame files pair with the information's frame lines by index: 000.webp,
// 001.webp, ... while the next one exists (a sorted listing would put
// "1000.webp" between "100.webp" and "101.webp").
int convertWebpsToPng(const CommonArg& arg, const WebpInfo& info, const std::string& webpsDir,
                      const std::string& framesDir, Failure& failure) {
  if (!pathExists(webpsDir)) {
    LogUtil::logInfo(kTag, "convertWebpsToPng webpsInputFolder not exists! webpsInputFolder= " + webpsDir);
    failure.note("the frame files folder " + webpsDir + " is missing");
    return -1;
  }
  const std::string webps = absolutePath(webpsDir), frames = absolutePath(framesDir);
  WebpCanvas canvas(info.width, info.height);
  // The canvases are read back within this conversion only; no more of them
  // than frame lines, nor than the frames made.
  const auto speed = ImageUtil::workFrameSpeed(
      info.width, info.height, std::min<std::int64_t>(std::int64_t(info.frames.size()), kMaxFrameCount), false);
  for (int i = 0;; ++i) {
    const std::string frameFile = webps + "/" + webpFileName(i);
    if (!pathExists(frameFile)) return 0;
    if (std::size_t(i) >= info.frames.size()) {
      failure.note("frame file " + webpFileName(i) + " has no frame line in webpmux's information");
      return -1;
    }
    if (convertOneFrame(arg, frameFile, frames, i, info.frames[std::size_t(i)], canvas, speed, failure) != 0) return -1;
  }
}

int fail(const std::string& input, const std::string& cause) {
  LogUtil::logError(kTag, input + ": " + cause);
  return -1;
}

}  // namespace

int webpAniToPngAndSave(CommonArg& arg) {
  LogUtil::logInfo(kTag, "[webpAniToPngAndSave]");
  const std::string input = arg.webpAniFilePath.value_or("");
  if (!pathExists(input)) {
    LogUtil::logInfo(kTag, "[getWebpFrameCount] file not exist! file = " + input);
    return fail(input, "no such file");
  }
  // webpmux would wait on a FIFO until its silence limit; a folder or a device is no animation either.
  if (std::error_code ec; !fs::is_regular_file(input, ec)) return fail(input, "not a regular file");
  LogUtil::logInfo(kTag, "[getWebpFrameCount]" + absolutePath(arg.webpmuxCmd.value_or("webpmux")));
  auto info = getWebpFrameCount(arg, input);
  if (!info) return fail(input, info.error().text);
  if (info->frameCount < 1) return fail(input, "webpmux reports no frames");
  arg.fps = info->fps;
  if (auto size = WebpCanvas::checkSize(info->width, info->height); !size) return fail(input, size.error().text);
  // Like every other road, the frames past the 1000th are never made: the
  // converter gets the first 1000, and webpmux is not run for the rest.
  const int frameCount = std::min(info->frameCount, kMaxFrameCount);
  if (auto work = WebpCanvas::checkWork(info->width, info->height, frameCount); !work)
    return fail(input, work.error().text);
  if (info->frameCount > frameCount)
    LogUtil::logWarning(kTag, "the animation has " + std::to_string(info->frameCount) + " frames, only the first " +
                                  std::to_string(frameCount) + " are made");

  const auto cleaned = TempDirUtil::cleanWorkDirFor(input);
  if (!cleaned) return fail(input, cleaned.error().text);
  const std::string& workDir = *cleaned;
  const std::string webpsDir = workDir + "/zov_webps";
  const std::string framesDir = TempDirUtil::svgaFramesDir(input);
  makeEmptyDir(webpsDir);
  Failure failure;
  const int r = extractWebAniToWebp(arg, input, webpsDir, frameCount, failure) == 0 ? frameCount : -1;
  makeEmptyDir(framesDir);
  // Decoding runs after a failed extraction too, over the frame files it left.
  if (convertWebpsToPng(arg, *info, webpsDir, framesDir, failure) != 0 || r < 0) return fail(input, failure.cause);
  return r;
}

}  // namespace zov::WebPConverter
