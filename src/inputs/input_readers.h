// The input readers, one per resource type, and the one call the conversion
// driver makes. Each reader leaves a folder of "%03d.png" frames (and mask
// folders) for the engine, or the converter's product, and returns a result
// below 1 on failure.
#pragma once

#include <string>

#include "common/common_arg.h"

namespace zov {

// Runs the reader of arg.resMediaType on the conversion thread and returns its
// result (below 1 on failure); a resource type outside 1 to 5 has nothing to
// prepare and gives 1. Exceptions of a reader reach the caller.
int prepareInput(CommonArg& arg);

namespace WebPConverter {
// Splits webpAniFilePath into canvas-size frames; returns the frame count, -1 on failure.
int webpAniToPngAndSave(CommonArg& arg);
}  // namespace WebPConverter

namespace LottieCache {
// Assembles an image-sequence document into frames, or converts it whole; 1 on success.
int createLottieFrames(CommonArg& arg);
}  // namespace LottieCache

namespace QazCache {
// Copies qazFilePath to where the converter's product would lie; 1 on success, -1 when the copy fails.
int cacheQaz(CommonArg& arg);
std::string qazFramesDir(const std::string& inputPath);
}  // namespace QazCache

}  // namespace zov
