// The SVGA reader entry: one SVGA file to a folder of frames, the mask frames
// of its dynamic keys, its frame rate and its audio files.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/common_arg.h"

namespace zov {

// The keys of the image or text items whose masks are drawn instead of their
// sprites; absent when there are none.
using KeyList = std::optional<std::vector<std::string>>;

namespace Svga2ZovTool {
// Draws every frame of svgaFilePath (and the mask frames of the image and
// text keys) into the input's work folder; sets fps, audioList, audioClips
// and spriteTags. Returns the number of frames drawn, 0 on failure.
int open(CommonArg& arg, const KeyList& imageKeys, const KeyList& textKeys);
}  // namespace Svga2ZovTool

}  // namespace zov
