// Inputs of the end-to-end benchmark: folders of soft-alpha PNG frames and a
// synthetic SVGA movie file.
#pragma once

#include <cstdint>
#include <string>

#include "common/image.h"

namespace zov::bench {

// A round blob of size × size with soft edges and a colour gradient.
Image softBlob(int size, std::uint32_t seed);

// `count` frames "%03d.png" of w × h into dir: a soft-edged disc that moves
// and breathes over a colour gradient, written the way users' tools write
// them (default zlib level, adaptive filters).
void writeDiscFrames(const std::string& dir, int w, int h, int count);

// A zlib-compressed movie message of `frames` frames on a side × side view
// box: 200 sprites moving on circles (80 bitmaps, 119 vector sprites, every
// tenth under a clip path, a matte over a group of ten).
void writeSyntheticSvga(const std::string& path, int side, int frames);

}  // namespace zov::bench
