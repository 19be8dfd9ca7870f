// The real decoder's view of an animated WebP, for comparing frames with.
#pragma once

#include <string>
#include <vector>

#include "common/image.h"

namespace zov::test {

// Every composited frame of the animation as libwebp's animation decoder
// gives it, in straight ARGB; empty when the file does not decode.
std::vector<Image> referenceFrames(const std::string& webpFile);

// The largest difference of one channel between two images of one size;
// pixels that are fully transparent in both count as equal. -1 when the sizes differ.
int largestChannelDifference(const Image& a, const Image& b);

}  // namespace zov::test
