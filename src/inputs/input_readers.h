// The input readers the conversion driver calls, one per resource type. Each
// leaves a folder of "%03d.png" frames (and mask folders) for the engine, or
// the converter's product, and returns a result below 1 on failure.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/common_arg.h"

namespace zov {

using KeyList = std::optional<std::vector<std::string>>;

namespace Svga2ZovTool {
// Draws every frame of svgaFilePath (and the mask frames of the image and
// text keys) into the input's work folder; sets fps and audioList. Returns the
// number of frames drawn, 0 on failure.
int open(CommonArg& arg, const KeyList& imageKeys, const KeyList& textKeys);
}  // namespace Svga2ZovTool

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
std::string qazWorkDir(const std::string& inputPath);
std::string qazFramesDir(const std::string& inputPath);
}  // namespace QazCache

}  // namespace zov
