#include "engine/png_resizer.h"

#include <stdio.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "common/file_util.h"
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
#include "engine/pack_error.h"
#include "engine/parallel_for.h"

namespace zov {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTag = "PNGResizer";

void trace(const std::string& text) { std::fprintf(stderr, "PNGResizer: %s\n", text.c_str()); }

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

// One folder of the conversion, scaled and swapped.
struct Swap {
  std::string folder;  // absolute; now holds the scaled images
};

// Puts the originals back in place of the scaled copies, newest first; the
// scaled copies return to their "-Resized" folders.
void undoSwaps(const std::vector<Swap>& swaps) {
  for (auto it = swaps.rbegin(); it != swaps.rend(); ++it) {
    const std::string& folder = it->folder;
    if (!renameFolder(folder, siblingPath(folder, "-Resized")) || !renameFolder(siblingPath(folder, "Raw"), folder))
      LogUtil::logError(kTag, "[resizeFrame] undo failed for :" + folder);
  }
}

// Scales every ".png" entry of the listing into the folder's "-Resized"
// sibling. With stopAtFailure, the first failure in listing order ends it
// and is returned; else every failure is logged under `label` and the rest
// goes on. Frames whose header no frame can have fail unread.
std::optional<std::string> scaleFolder(const std::string& dir, const std::vector<std::string>& names, float factor,
                                       ImageUtil::PngSpeed speed, bool frames, bool stopAtFailure,
                                       std::string_view label) {
  const std::string resized = siblingPath(dir, "-Resized");
  if (!pathExists(resized)) TempDirUtil::ensureDirs(resized);
  std::vector<std::string> pngs;
  for (const std::string& name : names)
    if (endsWithIgnoreCase(name, ".png")) pngs.push_back(name);

  // Each image is independent; the order only matters for which failure is reported.
  std::vector<char> ok(pngs.size(), 0);
  parallelFor(pngs.size(), std::max(1u, std::thread::hardware_concurrency()), [&](std::size_t k) {
    ok[k] = PNGResizer::resizeImage(dir + "/" + pngs[k], resized + "/" + pngs[k], factor, speed, frames) ? 1 : 0;
    return ok[k] || !stopAtFailure;
  });
  for (std::size_t k = 0; k < pngs.size(); ++k) {
    if (ok[k]) continue;
    if (stopAtFailure) return dir + "/" + pngs[k];
    LogUtil::logError(kTag, std::string(label) + " failed for :" + dir + "/" + pngs[k]);
  }
  return std::nullopt;
}

// Moves the folder to "<name>Raw" and its "-Resized" sibling into its place.
// On failure logs it under `label` and leaves the folder as it was.
bool swapFolder(const std::string& folder, std::string_view label) {
  const std::string raw = siblingPath(folder, "Raw");
  if (!renameFolder(folder, raw)) {
    LogUtil::logError(kTag, std::string(label) + " rename to raw failed");
    return false;
  }
  if (!renameFolder(siblingPath(folder, "-Resized"), folder)) {
    LogUtil::logError(kTag, std::string(label) + " rename failed");
    if (!renameFolder(raw, folder)) LogUtil::logError(kTag, "[resizeFrame] undo failed for :" + folder);
    return false;
  }
  return true;
}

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

// Decodes, scales and encodes a plain PNG row by row, so that neither picture
// is ever held whole: the same pixels as scaling the decoded image.
bool scaleStreaming(PngCodec::RowReader& reader, const std::string& source, const std::string& target, std::int32_t w,
                    std::int32_t h, ImageUtil::PngSpeed speed) {
  auto writer = PngCodec::RowWriter::create(target, w, h, ImageUtil::encodeOptions(speed));
  if (!writer) {
    trace(writer.error().text);
    return false;
  }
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
  const auto fail = [&](const std::string& why) {
    trace(why);
    writer->reset();
    std::error_code ignored;
    fs::remove(target, ignored);
    return false;
  };
  if (!BilinearScaler::scaleRows(reader.width(), reader.height(), w, h, sourceRow, targetRow))
    return fail(failure.empty() ? "cannot scale " + source : failure);
  // The rows below the last one the scaling needed are still checked.
  while (rowsRead < reader.height())
    if (!sourceRow(rowsRead)) return fail(failure);
  if (Status done = (*writer)->finish(); !done) return fail(done.error().text);
  return true;
}

}  // namespace

bool PNGResizer::resizeImage(const std::string& source, const std::string& target, float factor,
                             ImageUtil::PngSpeed speed, bool frame) {
  try {
    const auto targetSide = [&](std::int32_t side) { return floatToInt(float(side) * factor); };
    const auto noPixelLeft = [&] {
      trace("scaling " + source + " by " + floatText(factor) + " leaves no pixel");
      return false;
    };

    // One header read serves the size limit and the budget request.
    const auto size = ImageUtil::readSize(source);
    if (size && frame) {
      if (Status fits = ImageUtil::checkFrameSize(*size); !fits) {
        trace(source + " " + fits.error().text);
        return false;
      }
    }

    // A plain PNG is streamed; anything else (other formats, interlaced or
    // damaged PNGs) is decoded whole below, which also reports its failure.
    if (auto reader = PngCodec::RowReader::openFile(source); reader && !(*reader)->interlaced()) {
      const std::int32_t w = targetSide((*reader)->width()), h = targetSide((*reader)->height());
      if (w < 1 || h < 1) return noPixelLeft();
      PictureBudget::Lease lease = PictureBudget::process().acquire(streamingBytes((*reader)->width(), w));
      return scaleStreaming(**reader, source, target, w, h, speed);
    }

    // The decoding and the scaled copy wait for room in the process's picture budget.
    PictureBudget::Lease lease;
    if (size) {
      const std::uint64_t scaledBytes = ImageUtil::pixelBytes(targetSide(size->width), targetSide(size->height));
      lease =
          PictureBudget::process().acquire(ImageUtil::decodingBytes(*size) + scaledBytes + ImageUtil::kEncoderBytes);
    }
    const std::optional<Image> image = ImageUtil::read(source);
    if (!image) {
      trace("cannot decode " + source);
      return false;
    }
    const std::int32_t w = targetSide(image->width), h = targetSide(image->height);
    if (w < 1 || h < 1) return noPixelLeft();
    const Image scaled = BilinearScaler::scale(*image, w, h);
    if (Status written = ImageUtil::writePng(scaled, target, speed); !written) {
      trace(written.error().text);
      return false;
    }
    return true;
  } catch (...) {
    printCaught("PNGResizer " + source, std::current_exception());
    return false;
  }
}

bool PNGResizer::resizeFrame() {
  std::vector<Swap> swaps;
  try {
    const std::string frames = withoutSlash(arg_.getFramesDir());
    const auto names = listNames(frames);
    if (!names || names->empty()) {
      LogUtil::logError(kTag, "[resizeFrame] no input frames");
      return false;
    }
    const std::string first = frames + "/000.png";
    if (!pathExists(first)) {
      LogUtil::logError(kTag, "[resizeFrame] first frame 000.png does not exist");
      return false;
    }
    // Only its size is needed: the picture goes before the scaling starts.
    std::int32_t firstW = 0, firstH = 0;
    {
      const std::optional<Image> firstImage = ImageUtil::read(first);
      if (!firstImage) throw PackError("cannot decode the first frame " + arg_.userPathOf(first));
      firstW = firstImage->width, firstH = firstImage->height;
    }

    // The ratio the check will lay out with, so that the chosen size really fits.
    const float s = chooseFactor(firstW, firstH, CommonArgTool::effectiveScale(arg_), maxWidth_, maxHeight_);
    if (s == 1.0f) return true;
    if (s <= 0.0f) {
      LogUtil::logError(kTag, "[resizeFrame] bad scaleFactor :" + floatText(s));
      return false;
    }

    // The scaled frames are read back at once; mask folders hold frames of the same size.
    const auto speedFor = [&](std::size_t count) {
      return ImageUtil::workFrameSpeed(floatToInt(float(firstW) * s), floatToInt(float(firstH) * s),
                                       std::int64_t(count), false);
    };
    if (auto failedFrame = scaleFolder(frames, *names, s, speedFor(names->size()), true, true, "[resizeFrame]")) {
      LogUtil::logError(kTag, "[resizeFrame] failed for :" + *failedFrame);
      return false;
    }
    const std::string framesAbsolute = absolutePath(frames);
    if (!swapFolder(framesAbsolute, "[resizeFrame]")) return false;
    swaps.push_back({framesAbsolute});

    for (const SrcEntry& e : arg_.srcList.items) {
      if (e.maskPath.empty()) continue;
      const std::string masks = absolutePath(withoutSlash(e.maskPath));
      // A folder shared by two sources, or the frames folder itself, is scaled once, not twice.
      if (std::any_of(swaps.begin(), swaps.end(), [&](const Swap& done) { return done.folder == masks; })) continue;
      const auto maskNames = listNames(masks);
      if (!maskNames || maskNames->empty()) continue;
      scaleFolder(masks, *maskNames, s, speedFor(maskNames->size()), false, false, "[resizeFrame-src]");
      if (!swapFolder(masks, "[resizeFrame-src]")) {
        undoSwaps(swaps);
        return false;
      }
      swaps.push_back({masks});
    }
    return true;
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    printCaught("PNGResizer", error);
    const std::string message = caughtMessage(error);
    LogUtil::logError(kTag, "[resizeFrame] failed with :" + orNull(message));
    undoSwaps(swaps);
    return false;
  }
}

}  // namespace zov
