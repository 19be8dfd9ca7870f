#include "engine/png_resizer.h"

#include <stdio.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "common/file_util.h"
#include "common/frame_file_name.h"
#include "common/image_util.h"
#include "common/log_util.h"
#include "common/number_text.h"
#include "common/path_text.h"
#include "common/picture_budget.h"
#include "common/png_codec.h"
#include "common/temp_dir_util.h"
#include "common/thread_util.h"
#include "engine/bilinear_scaler.h"
#include "engine/common_arg_tool.h"
#include "engine/parallel_for.h"

namespace zov {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTag = "PNGResizer";

std::string withoutSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The folder's entry names in the order the file system lists them; nothing
// when it cannot be listed.
std::optional<std::vector<std::string>> listNames(const std::string& dir) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return std::nullopt;
  std::vector<std::string> names;
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return std::nullopt;
    names.push_back(it->path().filename().string());
  }
  if (ec) return std::nullopt;
  return names;
}

std::string siblingPath(const std::string& dir, std::string_view suffix) {
  const std::string parent = parentPath(dir);
  return (parent == "/" ? "" : parent) + "/" + lastElement(dir) + std::string(suffix);
}

bool renameFolder(const std::string& from, const std::string& to) { return ::rename(from.c_str(), to.c_str()) == 0; }

}  // namespace

PNGResizer::PNGResizer(std::int32_t maxWidth, CommonArg& arg, std::int32_t maxHeight)
    : maxWidth_(maxWidth), arg_(arg), maxHeight_(maxHeight) {}

float PNGResizer::chooseFactor(std::int32_t w, std::int32_t h, float alphaRatio, std::int32_t maxWidth,
                               std::int32_t maxHeight) {
  float s = 1.01f;
  for (;;) {
    s = s - 0.01f;
    const std::int32_t w1 = floatToInt(float(w) * s), h1 = floatToInt(float(h) * s);
    const CommonArgTool::Layout layout = CommonArgTool::layoutAreas(w1, h1, alphaRatio);
    if (s <= 0.0f) break;
    if (CommonArgTool::roundUp16(layout.videoW) <= maxWidth && CommonArgTool::roundUp16(layout.videoH) <= maxHeight)
      break;
  }
  return s;
}

namespace {

// What a streamed scaling holds beside the decoder's and encoder's own state:
// one source row, the interpolated sums of two and one target row.
std::uint64_t streamingBytes(std::int32_t sourceW, std::int32_t targetW) {
  return std::uint64_t(sourceW) * 4 + std::uint64_t(targetW) * 36 + ImageUtil::kEncoderBytes;
}

Error noPixelLeft(const std::string& source, float factor) {
  return Error{"scaling " + source + " by " + floatText(factor) + " leaves no pixel"};
}

// Decodes, scales and encodes a plain PNG row by row, so that neither picture
// is ever held whole: the same pixels as scaling the decoded image.
Status scaleStreaming(PngCodec::RowReader& reader, const std::string& source, const std::string& target, std::int32_t w,
                      std::int32_t h, ImageUtil::PngSpeed speed) {
  auto writer = PngCodec::RowWriter::create(target, w, h, ImageUtil::encodeOptions(speed));
  if (!writer) return writer.error();
  std::vector<std::uint32_t> row(std::size_t(reader.width()));
  std::int32_t rowsRead = 0;
  std::string failure;
  const auto sourceRow = [&](std::int32_t wanted) -> const std::uint32_t* {
    // Rows in between are decoded and passed over: every row's data is checked.
    while (rowsRead <= wanted) {
      if (Status read = reader.readRow(row.data()); !read) {
        failure = source + ": " + read.error().text;
        return nullptr;
      }
      ++rowsRead;
    }
    return row.data();
  };
  const auto targetRow = [&](const std::uint32_t* scaled) {
    if (Status written = (*writer)->writeRow(scaled); !written) {
      failure = written.error().text;
      return false;
    }
    return true;
  };
  // A picture that fails half way leaves no partial copy behind: a mask folder
  // is swapped without its failed images.
  const auto fail = [&](const std::string& why) -> Status {
    writer->reset();
    std::error_code ignored;
    fs::remove(target, ignored);
    return Error{why};
  };
  if (!BilinearScaler::scaleRows(reader.width(), reader.height(), w, h, sourceRow, targetRow))
    return fail(failure.empty() ? "cannot scale " + source : failure);
  // The rows below the last one the scaling needed are still checked.
  while (rowsRead < reader.height())
    if (!sourceRow(rowsRead)) return fail(failure);
  if (Status done = (*writer)->finish(); !done) return fail(done.error().text);
  return okStatus();
}

// Decodes the picture whole, scales it and writes it: for what cannot be
// streamed (other formats, interlaced or damaged PNGs).
Status scaleWhole(const std::string& source, const std::string& target, float factor, ImageUtil::PngSpeed speed,
                  const std::optional<ImageUtil::PictureSize>& size) {
  const auto targetSide = [&](std::int32_t side) { return floatToInt(float(side) * factor); };
  // The decoding and the scaled copy wait for room in the process's picture budget.
  PictureBudget::Lease lease;
  if (size) {
    const std::uint64_t scaledBytes = ImageUtil::pixelBytes(targetSide(size->width), targetSide(size->height));
    lease = PictureBudget::process().acquire(ImageUtil::decodingBytes(*size) + scaledBytes + ImageUtil::kEncoderBytes);
  }
  const std::optional<Image> image = ImageUtil::read(source);
  if (!image) return Error{"cannot decode " + source};
  const std::int32_t w = targetSide(image->width), h = targetSide(image->height);
  if (w < 1 || h < 1) return noPixelLeft(source, factor);
  return ImageUtil::writePng(BilinearScaler::scale(*image, w, h), target, speed);
}

// A plain PNG is streamed; anything else is decoded whole, which also
// reports its failure.
Status scaleImage(const std::string& source, const std::string& target, float factor, ImageUtil::PngSpeed speed,
                  bool frame) {
  // One open serves the size limit, the budget request and, for a PNG, the rows.
  std::optional<ImageUtil::PictureFile> picture = ImageUtil::PictureFile::open(source);
  std::optional<ImageUtil::PictureSize> size;
  if (picture) size = picture->size();
  if (size && frame) {
    if (Status fits = ImageUtil::checkFrameSize(*size); !fits) return Error{source + " " + fits.error().text};
  }
  Result<std::unique_ptr<PngCodec::RowReader>> reader = Error{"not a PNG"};
  if (picture && size->png) reader = picture->rowReader();
  if (reader && !(*reader)->interlaced()) {
    const std::int32_t w = floatToInt(float((*reader)->width()) * factor);
    const std::int32_t h = floatToInt(float((*reader)->height()) * factor);
    if (w < 1 || h < 1) return noPixelLeft(source, factor);
    PictureBudget::Lease lease = PictureBudget::process().acquire(streamingBytes((*reader)->width(), w));
    return scaleStreaming(**reader, source, target, w, h, speed);
  }
  return scaleWhole(source, target, factor, speed, size);
}

}  // namespace

bool PNGResizer::resizeImage(const std::string& source, const std::string& target, float factor,
                             ImageUtil::PngSpeed speed, bool frame) {
  try {
    const Status scaled = scaleImage(source, target, factor, speed, frame);
    if (!scaled) LogUtil::trace(kTag, scaled.error().text);
    return scaled.ok();
  } catch (...) {
    printCaught("PNGResizer " + source, std::current_exception());
    return false;
  }
}

namespace {

// One folder of the conversion, scaled and swapped.
struct Swap {
  std::string folder;  // absolute
  // Whether the scaled images took the folder's place; else only its
  // originals went to "<name>Raw" and the scaled ones are still beside.
  bool scaledInPlace = true;
};

// Puts the originals back in place of the scaled copies, newest first; the
// scaled copies return to their "-Resized" folders.
void undoSwaps(const std::vector<Swap>& swaps) {
  for (auto it = swaps.rbegin(); it != swaps.rend(); ++it) {
    const std::string& folder = it->folder;
    if ((it->scaledInPlace && !renameFolder(folder, siblingPath(folder, "-Resized"))) ||
        !renameFolder(siblingPath(folder, "Raw"), folder))
      LogUtil::logError(kTag, "[resizeFrame] undo failed for :" + folder);
  }
}

// Moves the folder to "<name>Raw" and its "-Resized" sibling into its place,
// and records the swap, a half one too, for the undo. On failure the error
// line, under `label`.
Status swapFolder(const std::string& folder, std::string_view label, std::vector<Swap>& swaps) {
  if (!renameFolder(folder, siblingPath(folder, "Raw"))) return Error{std::string(label) + " rename to raw failed"};
  const bool scaledInPlace = renameFolder(siblingPath(folder, "-Resized"), folder);
  swaps.push_back({folder, scaledInPlace});
  if (!scaledInPlace) return Error{std::string(label) + " rename failed"};
  return okStatus();
}

// The common factor and the first frame's size, which the scaled images'
// writing speed follows.
struct Scaling {
  float factor = 1.0f;
  std::int32_t firstW = 0, firstH = 0;

  // The scaled frames are read back at once; mask folders hold frames of the same size.
  ImageUtil::PngSpeed speedFor(std::size_t count) const {
    return ImageUtil::workFrameSpeed(floatToInt(float(firstW) * factor), floatToInt(float(firstH) * factor),
                                     std::int64_t(count), false);
  }
};

// Scales every ".png" entry of the listing into the folder's "-Resized"
// sibling and returns their names with whether each succeeded. With
// stopAtFailure, no image is started after one has failed. Frames whose
// header no frame can have fail unread.
std::vector<std::pair<std::string, bool>> scaleImages(const std::string& dir, const std::vector<std::string>& names,
                                                      float factor, ImageUtil::PngSpeed speed, bool frames,
                                                      bool stopAtFailure) {
  const std::string resized = siblingPath(dir, "-Resized");
  if (!pathExists(resized)) TempDirUtil::ensureDirs(resized);
  std::vector<std::pair<std::string, bool>> pngs;
  for (const std::string& name : names)
    if (endsWithIgnoreCase(name, ".png")) pngs.emplace_back(name, false);

  // Each image is independent; the order only matters for which failure is reported.
  parallelFor(pngs.size(), resizingParallelism(), [&](std::size_t k) {
    const std::string& name = pngs[k].first;
    pngs[k].second = PNGResizer::resizeImage(dir + "/" + name, resized + "/" + name, factor, speed, frames);
    return pngs[k].second || !stopAtFailure;
  });
  return pngs;
}

// The frames: the first failure in listing order ends the resizing.
Status scaleFrames(const std::string& dir, const std::vector<std::string>& names, const Scaling& scaling) {
  for (const auto& [name, ok] : scaleImages(dir, names, scaling.factor, scaling.speedFor(names.size()), true, true))
    if (!ok) return Error{"[resizeFrame] failed for :" + dir + "/" + name};
  return okStatus();
}

// Every mask folder of the sources, each once, scaled and swapped like the
// frames. A mask image that fails is left out and logged, and the rest goes
// on; a failed swap ends the resizing.
Status resizeMasks(const CommonArg& arg, const Scaling& scaling, std::vector<Swap>& swaps) {
  for (const SrcEntry& e : arg.srcList.items) {
    if (e.maskPath.empty()) continue;
    const std::string masks = absolutePath(withoutSlash(e.maskPath));
    // A folder shared by two sources, or the frames folder itself, is scaled once, not twice.
    if (std::any_of(swaps.begin(), swaps.end(), [&](const Swap& done) { return done.folder == masks; })) continue;
    const auto names = listNames(masks);
    if (!names || names->empty()) continue;
    for (const auto& [name, ok] :
         scaleImages(masks, *names, scaling.factor, scaling.speedFor(names->size()), false, false))
      if (!ok) LogUtil::logError(kTag, "[resizeFrame-src] failed for :" + masks + "/" + name);
    if (Status swapped = swapFolder(masks, "[resizeFrame-src]", swaps); !swapped) return swapped;
  }
  return okStatus();
}

// The frames folder's listing and the size of its first frame, which sets
// the factor for every image.
struct FirstFrame {
  std::vector<std::string> names;
  std::int32_t width = 0, height = 0;
};

Result<FirstFrame> readFirstFrame(const CommonArg& arg, const std::string& frames) {
  auto names = listNames(frames);
  if (!names || names->empty()) return Error{"[resizeFrame] no input frames"};
  const std::string first = frames + "/" + frameFileName(0);
  if (!pathExists(first)) return Error{"[resizeFrame] first frame " + frameFileName(0) + " does not exist"};
  // Only its size is needed: the picture goes before the scaling starts.
  const std::optional<Image> image = ImageUtil::read(first);
  if (!image) {
    // Like a failure no check foresaw: its trace beside the line.
    const std::string why = "cannot decode the first frame " + arg.userPathOf(first);
    LogUtil::trace(kTag, why);
    return Error{"[resizeFrame] failed with :" + why};
  }
  return FirstFrame{std::move(*names), image->width, image->height};
}

// Chooses the factor from the first frame, then scales and swaps the frames
// and the mask folders, recording each swap for the undo.
Status resizeFolders(CommonArg& arg, std::int32_t maxWidth, std::int32_t maxHeight, std::vector<Swap>& swaps) {
  const std::string frames = withoutSlash(arg.getFramesDir());
  const Result<FirstFrame> first = readFirstFrame(arg, frames);
  if (!first) return first.error();
  // The ratio the check will lay out with, so that the chosen size really fits.
  const Scaling scaling{
      PNGResizer::chooseFactor(first->width, first->height, CommonArgTool::effectiveScale(arg), maxWidth, maxHeight),
      first->width, first->height};
  if (scaling.factor == 1.0f) return okStatus();
  if (scaling.factor <= 0.0f) return Error{"[resizeFrame] bad scaleFactor :" + floatText(scaling.factor)};
  if (Status scaled = scaleFrames(frames, first->names, scaling); !scaled) return scaled;
  if (Status swapped = swapFolder(absolutePath(frames), "[resizeFrame]", swaps); !swapped) return swapped;
  return resizeMasks(arg, scaling, swaps);
}

}  // namespace

bool PNGResizer::resizeFrame() {
  std::vector<Swap> swaps;
  try {
    const Status resized = resizeFolders(arg_, maxWidth_, maxHeight_, swaps);
    if (resized) return true;
    LogUtil::logError(kTag, resized.error().text);
  } catch (...) {
    const std::string message = caughtMessage(std::current_exception());
    LogUtil::traceError(kTag, message.empty() ? "unknown error" : message,
                        "[resizeFrame] failed with :" + orNull(message));
  }
  // The frames and the masks stay at one size: the unscaled one.
  undoSwaps(swaps);
  return false;
}

}  // namespace zov
