// The input readers, one per resource type, and the one call the conversion
// driver makes. Each reader leaves a folder of "%03d.png" frames (and mask
// folders) for the engine, or the converter's product, and returns a result
// below 1 on failure.
#pragma once

#include <cstdint>
#include <string>

#include "common/common_arg.h"

namespace zov {

// Runs the reader of arg.resMediaType on the conversion thread and returns its
// result (below 1 on failure); a resource type outside 1 to 5 has nothing to
// prepare and gives 1. Exceptions of a reader reach the caller.
int prepareInput(CommonArg& arg);

namespace WebPConverter {
// Splits webpAniFilePath into canvas-size frames, at most kMaxFrameCount of
// them (with a warning when there are more); returns the count made, -1 on
// failure, a canvas too large or frames × canvas pixels above
// WebpCanvas::kMaxWorkPixels among them.
int webpAniToPngAndSave(CommonArg& arg);
}  // namespace WebPConverter

namespace LottieCache {
// Prepares lottieFilePath in its work folder T/zov/B (emptied first): an
// image-sequence document becomes one canvas-size "%03d.png" per layer in
// "lottieFrames", for at most kMaxFrameCount layers (with a warning when
// there are more) and frames × canvas pixels up to
// WebpCanvas::kMaxWorkPixels, and sets fps from the document (at least 1); any other
// document goes whole to converterCmd with fps, which leaves
// "lottieFrames.qaz". Returns the layer count, 1 after a converter that
// exited with 0, -1 on the failures it logs (and on an input that cannot be
// copied or lies inside its own work folder). A document above
// kMaxDocumentBytes, a broken document, picture or file throws
// std::exception whose message names the input and the cause.
int createLottieFrames(CommonArg& arg);

// The sides a canvas may have, in pixels.
inline constexpr std::int32_t kMaxCanvasSide = 16384;

// The largest document read. Parsed, a document of embedded pictures takes
// about 3 times its size and one of nothing but empty objects 33 times, so a
// document at the limit peaks near 125 MB or, at the very worst, 1.13 GB.
inline constexpr std::uint64_t kMaxDocumentBytes = std::uint64_t(32) << 20;

// T/zov/B; with clean set it is deleted and made again, else nothing changes.
std::string lottieWorkDir(const std::string& inputPath, bool clean);
// T/zov/B/lottieFrames; nothing is created.
std::string lottieFramesDir(const std::string& inputPath);

// Writes target as a canvas-size 8-bit RGBA PNG, transparent except for the
// source picture placed with its top left corner at (x, y); what falls off the
// canvas on any side is cut. Returns 0 once written, -1 for a source without
// pixels; an unreadable source, a canvas side outside 1..kMaxCanvasSide or a
// failed write throws std::runtime_error.
int alignPngSize(std::int32_t canvasW, std::int32_t canvasH, std::int64_t x, std::int64_t y, const std::string& source,
                 const std::string& target);
}  // namespace LottieCache

namespace QazCache {
// Copies qazFilePath to where the converter's product would lie; 1 on success, -1 when the copy fails.
int cacheQaz(CommonArg& arg);
std::string qazFramesDir(const std::string& inputPath);
}  // namespace QazCache

}  // namespace zov
