// Helpers of the packing tests: small images on disk and a CommonArg whose
// frames folder is the PNG cache's folder of a given input.
#pragma once

#include <string>

#include "common/common_arg.h"
#include "common/image.h"
#include "support/log_recorder.h"

namespace zov::test {

// A dynamic source with only its mask folder set.
SrcEntry maskSource(std::string maskPath);

// An image filled with one ARGB value.
Image filled(int w, int h, std::uint32_t argb);

// Writes the image as PNG (creating the folder); throws when it cannot.
void writeImage(const std::string& path, const Image& image);

// About 1 kB that begins like a PNG whose header claims w × h pixels.
std::string forgedPngHeader(std::uint32_t w, std::uint32_t h);

// Reads an image back; fails the test (throws) when it does not decode.
Image readImage(const std::string& path);

// A PNG-frames conversion of the input folder `input` (which need not exist):
// its frames folder is the PNG cache's folder for that input. The cache is
// emptied first.
std::string preparePngFramesDir(CommonArg& arg, const std::string& input);

}  // namespace zov::test
